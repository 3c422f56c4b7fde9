// What a run holds from its start to its end: the project folder, the
// loaded plug-in, the settings file's lock and store, the transcript file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hostsim/engine/plugin_loader.h"
#include "hostsim/engine/reporter.h"
#include "hostsim/engine/run_config.h"
#include "hostsim/engine/transcript.h"
#include "hostsim/files/file_io.h"
#include "hostsim/files/project_folder.h"
#include "hostsim/files/settings_format.h"
#include "hostsim/sim/sim_host.h"

namespace hostsim {

struct RunResources {
  HostOptions options;
  ProjectFolder folder;
  LoadedPlugin plugin;
  std::unique_ptr<FileLock> settings_lock;  // held from the read to the write
  bool keep_settings = false;               // a settings file is read first and written last
  SettingsStore store;
  std::unique_ptr<TranscriptFile> transcript;
  // The images that could not be read when they were shown, in that order.
  struct Unread {
    int32_t layer_id, number;
    Problem why;
  };
  std::vector<Unread> unread;

  RunResources() = default;
  RunResources(const RunResources&) = delete;
  RunResources& operator=(const RunResources&) = delete;
  ~RunResources() { unload_plugin(plugin); }
};

// Opens all of them in that order, the output folder made before the
// settings file is locked. Returns the exit status: non-zero, with the
// problem told, when the run cannot start.
int open_run_resources(const RunConfig& config, const ImageStore& images, const SettingsFormat& settings,
                       Reporter& reporter, RunResources& resources);

}  // namespace hostsim
