// What `hostsim serve` is given: the run, the port, the images it keeps.
#pragma once

#include <cstddef>
#include <string>

#include "hostsim/engine/run_config.h"

namespace hostsim {

struct ServeConfig {
  RunConfig run;        // the plug-in, the project, the settings, --out, the transcript
  int port = 0;         // 0: any free port
  int socket_port = 0;  // the page's WebSocket; 0: any free port
  // Megabytes of decoded images kept once shown, so that stepping back and
  // playing a range to and fro read no file again.
  size_t cache_mb = 1024;
  // A second version of the project, run through the plug-in beside the
  // first with the same clips and shown against it; empty for none.
  std::string against;
};

}  // namespace hostsim
