// One run of hostsim: load the plug-in, open the project, play the session,
// and leave the saved images, snapshots, transcript, settings and project.
#pragma once

#include <functional>
#include <string>

#include "hostsim/files/image_formats.h"
#include "hostsim/files/settings_format.h"

namespace hostsim {

// What a run's exit status says.
enum ExitStatus : int {
  kExitSuccess = 0,
  kExitUsage = 2,      // the command line, or a file or folder it names, cannot be used
  kExitSession = 3,    // a session step that cannot run where it stands
  kExitViolation = 4,  // the plug-in broke the interface (unless --lenient)
  kExitWrite = 5,      // a file could not be written
};

// The statuses as `hostsim run --help` and the README tell them.
extern const char kExitStatusHelp[];

struct RunConfig {
  std::string plugin, project, session, settings, out = "out", image_mode = "png", channel_order = "rgba";
  std::string transcript, save_project;
  bool lenient = false;
  bool strict = false;  // warnings are errors
  // Where the files "TV_SaveImage" names go; empty: OUT/saved.
  std::string saved_root;
  bool saved_flat = false;  // straight into saved_root: the folder the name gives is left out
  bool list_saved = false;  // each saved file's path on standard output too
  bool report = false;      // the matte report: OUT/report.html and OUT/report.json
};

// Parses "rgba", "bgra" and the like: r, g and b in any order, then a.
bool parse_channel_order(const std::string& order, int8_t positions[4]);

// The file a session names for a snapshot, inside out: a relative path with
// no ".." in it. Empty, with error set, for any other.
std::string snapshot_path(const std::string& out, const std::string& name, std::string& error);

// Runs and returns the exit status; errors go to standard error, one line
// each, naming the file or the session line they are about.
int run_program(const RunConfig& config, const ImageFormats& images, const SettingsFormat& settings);

}  // namespace hostsim
