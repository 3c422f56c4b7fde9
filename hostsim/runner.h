// One run of hostsim: load the plug-in, open the project, play the session,
// and leave the saved images, snapshots, transcript, settings and project.
#pragma once

#include <functional>
#include <string>

#include "hostsim/image_formats.h"
#include "hostsim/settings_store.h"

namespace hostsim {

struct RunConfig {
  std::string plugin, project, session, settings, out = "out", image_mode = "png", channel_order = "rgba";
  std::string transcript, save_project;
  bool lenient = false;
};

// Where the settings store lives between runs; null members: no settings file.
struct SettingsFormat {
  // Returns the store and sets warning when the file was damaged.
  std::function<SettingsStore(const std::string& path, std::string& warning)> load;
  // Returns an error text, or empty.
  std::function<std::string(const std::string& path, const SettingsStore& store)> save;
};

// Parses "rgba", "bgra" and the like: r, g and b in any order, then a.
bool parse_channel_order(const std::string& order, int8_t positions[4]);

// Runs and returns the exit status; errors go to standard error, one line each.
int run_program(const RunConfig& config, const ImageFormats& images, const SettingsFormat& settings);

}  // namespace hostsim
