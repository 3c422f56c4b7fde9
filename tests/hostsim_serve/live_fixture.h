// The live host on the sample project, as the server has it, for the tests
// and the fuzzer that drive it without a server. Its settings and outputs go
// to a folder of the process's own under the system's temporary folder.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "hostsim/app/colour_display.h"
#include "hostsim/app/image_files.h"
#include "hostsim/ini/settings_file.h"
#include "hostsim/serve/routes.h"

// The panel open on the first image; the page at page_port.
struct Live {
  hostsim::ServeConfig config;
  hostsim::SettingsFormat settings = hostsim::ini_settings_format();
  hostsim::LiveReporter reporter;
  std::unique_ptr<hostsim::HostRun> run;
  std::unique_ptr<hostsim::LiveHost> live;
  std::unique_ptr<hostsim::Site> site;

  explicit Live(int page_port) {
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("mattelens-live-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    config.run.plugin = MATTELENS_PLUGIN;
    config.run.project = MATTELENS_SAMPLE_PROJECT;
    config.run.settings = (work / "settings.ini").string();
    config.run.out = (work / "out").string();
    config.run.report = true;
    config.port = page_port;
    run = std::make_unique<hostsim::HostRun>(config.run, hostsim::image_file_formats(), settings, "live", reporter);
    live = std::make_unique<hostsim::LiveHost>(*run, reporter, config.run.out, hostsim::image_file_formats(),
                                               hostsim::opencolorio_colour());
    live->run_steps("open\nparameters 0\nevent opened\n");
    site.reset(new hostsim::Site{*live, config, hostsim::image_file_formats(), page_port});
  }
};
