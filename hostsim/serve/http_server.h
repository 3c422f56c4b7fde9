// `hostsim serve`: the live host as a web page on this machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostsim/engine/runner.h"
#include "hostsim/files/image_store.h"

namespace hostsim {

struct ServeConfig {
  RunConfig run;  // the plug-in, the project, the settings, --out, the transcript
  int port = 0;   // 0: any free port
  // Megabytes of decoded images kept once shown, so that stepping back and
  // playing a range to and fro read no file again.
  size_t cache_mb = 1024;
};

// Serves on 127.0.0.1 until interrupted (SIGINT or SIGTERM), then ends the
// run as `hostsim run` does. Prints the address to open on standard output.
// Returns the exit status.
int serve(const ServeConfig& config, const ImageStore& images, const SettingsFormat& settings);

}  // namespace hostsim
