// hostsim: loads the plug-in as the host does and plays a user's session on a
// project of image files, with a settings file kept from one run to the next.
#include <CLI/CLI.hpp>

#include "hostsim/app/image_files.h"
#include "hostsim/app/settings_file.h"
#include "hostsim/runner.h"
#include "hostsim/session.h"

int main(int argc, char** argv) {
  CLI::App app{"hostsim: a substitute host that loads the mattelens plug-in and plays a user's session"};
  app.require_subcommand(1);
  hostsim::RunConfig o;
  CLI::App* run = app.add_subcommand("run", "Load the plug-in and play a session on a project");
  run->add_option("--plugin", o.plugin, "The plug-in library (mattelens.so)")->required();
  run->add_option("--project", o.project,
                  "The project folder: one folder per layer of numbered images, stacked by the file 'layers' or by name")
      ->required();
  run->add_option("--session", o.session, "The session file: one step a line (see examples/sessions)")->required();
  run->add_option("--settings", o.settings, "The settings file (INI), read first and written last");
  run->add_option("--out", o.out, "Where saved images and snapshots go")->capture_default_str();
  run->add_option("--image-mode", o.image_mode, "The format of saved images: png, tga, tiff, exr, ...")
      ->capture_default_str();
  run->add_option("--channel-order", o.channel_order, "Byte order of host pixels, e.g. rgba or bgra")
      ->capture_default_str();
  run->add_option("--transcript", o.transcript, "Write every host call, one JSON object a line");
  run->add_option("--save-project", o.save_project, "Write the project as the session left it to a new folder");
  run->add_flag("--lenient", o.lenient, "Warn about interface violations instead of stopping");
  run->footer(hostsim::kSessionSteps);
  CLI11_PARSE(app, argc, argv);

  const hostsim::ImageFormats images{hostsim::read_image_file, hostsim::write_rgba_file, hostsim::write_grey_file};
  hostsim::SettingsFormat settings;
  settings.load = [](const std::string& path, std::string& warning) {
    hostsim::SettingsLoad loaded = hostsim::load_settings_file(path);
    warning = loaded.warning;
    return loaded.store;
  };
  settings.save = hostsim::save_settings_file;
  return hostsim::run_program(o, images, settings);
}
