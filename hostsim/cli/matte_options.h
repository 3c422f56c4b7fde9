// The command line of `hostsim matte`, the same for every build of hostsim.
#pragma once

#include <CLI/CLI.hpp>

#include "hostsim/engine/matte.h"

namespace hostsim {

// Adds the options of a matte run to the subcommand matte, filling request;
// returns the --image-mode option, so that a program can check its formats.
CLI::Option* add_matte_options(CLI::App& matte, MatteRequest& request);

// This program's own file; empty when the system does not tell.
std::string program_path();

// The plug-in library that came with this program: beside it, up to two
// folders above it (the build tree's layout), or in lib/mattelens of the
// prefix it is installed in; empty when there is none.
std::string plugin_beside_program();

}  // namespace hostsim
