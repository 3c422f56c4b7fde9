// Loads the plug-in library as the host does and finds its eight entry points.
#pragma once

#include <string>

#include "hostsim/base/problem.h"
#include "hostsim/sim/plugin_api.h"

namespace hostsim {

struct LoadedPlugin {
  void* handle = nullptr;
  PluginEntryPoints entry;
  Problem error;  // set when the library or an entry point is missing
};

LoadedPlugin load_plugin(const std::string& path);
void unload_plugin(LoadedPlugin& plugin);

}  // namespace hostsim
