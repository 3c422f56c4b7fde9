// The command line of `hostsim report merge`.
#pragma once

#include <CLI/CLI.hpp>

#include "hostsim/engine/report_merge.h"

namespace hostsim {

void add_merge_options(CLI::App& merge, MergeRequest& request);

}  // namespace hostsim
