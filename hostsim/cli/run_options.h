// The command line of `hostsim run`, the same for every build of hostsim.
#pragma once

#include <CLI/CLI.hpp>

#include "hostsim/engine/runner.h"

namespace hostsim {

// Adds the options of a run to the subcommand run, filling config; returns
// the --image-mode option, so that a program can check the formats it writes.
CLI::Option* add_run_options(CLI::App& run, RunConfig& config);

// The options every kind of run has, declared once: the plug-in (the one
// beside the program unless the subcommand requires it named), --out with
// the help given (required or with its default), the image mode, the
// channel order and the transcript. Returns the --image-mode option.
struct SharedOptions {
  bool plugin_required = false;
  bool out_required = false;
  const char* out_help = "Where saved images go";
};
CLI::Option* add_shared_options(CLI::App& app, RunConfig& config, const SharedOptions& shared);

// --report and --fail-on, for the commands that can write the report.
void add_report_options(CLI::App& app, RunConfig& config);

// Parses the command line; on a parse error prints it and returns the usage
// status (0 for --help), else returns -1.
int parse_command_line(CLI::App& app, int argc, char** argv);

}  // namespace hostsim
