// The host's settings store: sections of keys with 8-bit text values.
#pragma once

#include <map>
#include <string>

namespace hostsim {

using SettingsStore = std::map<std::string, std::map<std::string, std::string>>;

}  // namespace hostsim
