// `hostsim serve`: the live host as a web page on this machine.
#pragma once

#include "hostsim/engine/runner.h"
#include "hostsim/files/colour_system.h"
#include "hostsim/files/image_store.h"
#include "hostsim/serve/serve_config.h"

namespace hostsim {

// Serves on 127.0.0.1 until interrupted (SIGINT or SIGTERM), then ends the
// run as `hostsim run` does. Prints the address to open on standard output.
// Returns the exit status.
int serve(const ServeConfig& config, const ImageStore& images, const SettingsFormat& settings,
          const ColourSystem& colour);

}  // namespace hostsim
