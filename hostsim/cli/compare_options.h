// The command line of `hostsim compare`.
#pragma once

#include <CLI/CLI.hpp>

#include "hostsim/engine/compare.h"

namespace hostsim {

// Adds the options of a comparison to the subcommand compare, filling request.
void add_compare_options(CLI::App& compare, CompareRequest& request);

}  // namespace hostsim
