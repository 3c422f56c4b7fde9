// The plug-in's eight entry points as a host holds them.
#pragma once

#include "host/entry_points.h"

namespace hostsim {

struct PluginEntryPoints {
  PiOpenFn open = nullptr;
  PiCloseFn close = nullptr;
  PiStartFn start = nullptr;
  PiWorkFn work = nullptr;
  PiFinishFn finish = nullptr;
  PiParametersFn parameters = nullptr;
  PiMsgFn msg = nullptr;
  PiAboutFn about = nullptr;
};

}  // namespace hostsim
