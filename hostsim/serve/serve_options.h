// The command line of `hostsim serve`.
#pragma once

#include <CLI/CLI.hpp>

#include "hostsim/serve/serve_config.h"

namespace hostsim {

// Adds the options of the live host to the subcommand serve, filling config.
void add_serve_options(CLI::App& serve, ServeConfig& config);

}  // namespace hostsim
