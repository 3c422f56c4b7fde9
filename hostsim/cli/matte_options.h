// The command line of `hostsim matte`, the same for every build of hostsim.
#pragma once

#include <CLI/CLI.hpp>

#include <span>
#include <string>
#include <vector>

#include "hostsim/engine/matte.h"

namespace hostsim {

// Adds the options of a matte run to the subcommand matte, filling request;
// returns the --image-mode option, so that a program can check its formats.
CLI::Option* add_matte_options(CLI::App& matte, MatteRequest& request);

// An option of matte that the chunks of a Slurm job do not get as given.
struct OptionNotForChunks {
  const char* name;  // "--report", or a positional's name
  const char* why;
};
std::span<const OptionNotForChunks> options_not_for_chunks();

// The options given to matte, as given, that each chunk of its Slurm job
// gets too: every one but those options_not_for_chunks() names.
std::vector<std::string> chunk_options(const CLI::App& matte);

}  // namespace hostsim
