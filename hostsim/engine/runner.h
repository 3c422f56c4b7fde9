// One run of hostsim: load the plug-in, open the project, play the session,
// and leave the saved images, snapshots, transcript, settings and project.
#pragma once

#include "hostsim/engine/reporter.h"
#include "hostsim/engine/run_config.h"
#include "hostsim/files/image_store.h"
#include "hostsim/files/settings_format.h"

namespace hostsim {

// Runs and returns the exit status; what went wrong is told to the
// reporter, one problem each, naming the file or the session line it is about.
int run_program(const RunConfig& config, const ImageStore& images, const SettingsFormat& settings, Reporter& reporter);

}  // namespace hostsim
