// Where the host's settings store lives between runs: a format of files
// that a program hands the engine (the INI file, or none).
#pragma once

#include <functional>
#include <string>

#include "hostsim/base/problem.h"
#include "hostsim/sim/settings_store.h"

namespace hostsim {

// Where the settings store lives between runs; null members: no settings file.
struct SettingsFormat {
  // Returns the store and sets warning when the file was damaged.
  std::function<SettingsStore(const std::string& path, Problem& warning)> load;
  // Returns a problem, or none.
  std::function<Problem(const std::string& path, const SettingsStore& store)> save;
};

}  // namespace hostsim
