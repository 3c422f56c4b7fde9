// What a run is given, and what its exit status says.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hostsim/base/problem.h"
#include "hostsim/files/image_store.h"
#include "hostsim/files/project_folder.h"
#include "hostsim/report/matte_report.h"
#include "hostsim/report/report_shard.h"

namespace hostsim {

enum ExitStatus : int {
  kExitSuccess = 0,
  kExitUsage = 2,       // the command line, or a file or folder it names, cannot be used
  kExitSession = 3,     // a session step that cannot run where it stands
  kExitViolation = 4,   // the plug-in broke the interface (unless --lenient)
  kExitWrite = 5,       // a file could not be written
  kExitFlagged = 6,     // the report flagged frames of a kind --fail-on names
  kExitIncomplete = 7,  // a merge's shards do not make the whole range, or disagree
  kExitBusy = 8,        // another run is writing into the output folder
  kExitPortTaken = 9,   // the live host's port is in use
  kExitStopped = 130,   // SIGINT or SIGTERM asked the run to stop
};

struct ExitStatusWords {
  ExitStatus status;
  const char* words;
};

// Every exit status with what it says, in the enum's order.
std::span<const ExitStatusWords> exit_statuses();

// "Exit status: 0 success; 2 ...", the statuses a command has, as its help
// ends, in lines of at most 110 columns.
std::string exit_status_help(std::initializer_list<ExitStatus> statuses);

// How frames are read: which channel is alpha, depths, cropped frames.
extern const char kImageReadingHelp[];

struct RunConfig {
  std::string plugin, project, session, settings, out = "out", image_mode = "png", channel_order = "rgba";
  std::string transcript, save_project;
  bool lenient = false;
  bool strict = false;  // warnings are errors
  // Where the files "TV_SaveImage" names go; empty: OUT/saved.
  std::string saved_root;
  bool saved_flat = false;   // straight into saved_root: the folder the name gives is left out
  bool report = false;       // the matte report: OUT/report.html and OUT/report.json
  FolderScope scope;         // the frames, layers and alpha channel the run takes
  double read_timeout = 60;  // seconds a frame's reading may take
  int jobs = 0;              // the cores to use; 0: those this process is given
  // The report's checks whose flags fail the run (exit status 6), by name.
  std::vector<std::string> fail_on;
  // A chunk of a range: the report is its shard, OUT/shard.json, and the
  // frames beside the chunk are read for its checks.
  std::optional<ShardPlan> shard;
  // Writes the report as JUnit XML, when the program can (the native one).
  std::function<std::string(const std::vector<ReportFrame>&, const ReportHeading&)> junit;
};

// What makes the run unusable before anything is read or written (a usage
// error), or nothing.
Problem check_run_config(const RunConfig& config, const ImageStore& images);

// The largest settings file a run reads.
constexpr std::uintmax_t kLargestSettingsFile = 1 << 20;

// Why the settings file cannot be read, or nothing: a folder, no regular
// file, or larger than kLargestSettingsFile. A file not there yet is made.
Problem settings_file_problem(const std::string& settings);

}  // namespace hostsim
