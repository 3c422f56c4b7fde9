// The plug-in's eight entry points as a host holds them.
#pragma once

#include "plugin/entry_points.h"

namespace hostsim {

struct PluginEntryPoints {
  decltype(&PI_Open) open = nullptr;
  decltype(&PI_Close) close = nullptr;
  decltype(&PI_Start) start = nullptr;
  decltype(&PI_Work) work = nullptr;
  decltype(&PI_Finish) finish = nullptr;
  decltype(&PI_Parameters) parameters = nullptr;
  decltype(&PI_Msg) msg = nullptr;
  decltype(&PI_About) about = nullptr;
};

// The names under which a loader looks the entry points up, in the order above.
inline constexpr const char* kEntryPointNames[8] = {"PI_Open",   "PI_Close",      "PI_Start", "PI_Work",
                                                    "PI_Finish", "PI_Parameters", "PI_Msg",   "PI_About"};

}  // namespace hostsim
