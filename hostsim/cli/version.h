// `hostsim --version`: the release of hostsim, and with --plugin the version
// a plug-in library signs into the host's record when it opens.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace hostsim {

// The release, as the file VERSION gives it.
const char* release_version();

struct VersionRequest {
  bool asked = false;
  std::string plugin;  // also the plug-in's, when given
};

// Adds --version and its --plugin to the program's own options.
void add_version_options(CLI::App& app, VersionRequest& request);

// Prints the versions asked for; the exit status.
int print_versions(const VersionRequest& request);

}  // namespace hostsim
