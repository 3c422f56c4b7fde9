// The command line of `hostsim matte`, the same for every build of hostsim.
#pragma once

#include <CLI/CLI.hpp>

#include "hostsim/engine/matte.h"

namespace hostsim {

// Adds the options of a matte run to the subcommand matte, filling request;
// returns the --image-mode option, so that a program can check its formats.
CLI::Option* add_matte_options(CLI::App& matte, MatteRequest& request);

}  // namespace hostsim
