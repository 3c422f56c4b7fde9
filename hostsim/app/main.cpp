// hostsim: loads the plug-in as the host does and plays a user's session on a
// project of image files, with a settings file kept from one run to the next.
#include <CLI/CLI.hpp>

#include "hostsim/app/image_files.h"
#include "hostsim/cli/matte_options.h"
#include "hostsim/cli/run_options.h"
#include "hostsim/ini/settings_file.h"
#include "hostsim/runner.h"
#include "hostsim/serve/http_server.h"
#include "hostsim/serve/serve_options.h"

int main(int argc, char** argv) {
  CLI::App app{"hostsim: a substitute host that loads the mattelens plug-in and plays a user's session"};
  app.require_subcommand(1);
  hostsim::RunConfig o;
  CLI::App* run = app.add_subcommand("run", "Load the plug-in and play a session on a project");
  hostsim::add_run_options(*run, o)->description("The format of saved images: png, tga, tiff, exr, ...");
  hostsim::MatteRequest m;
  CLI::App* matte = app.add_subcommand("matte", "Save the grey views of a range of frames: the main job in one line");
  hostsim::add_matte_options(*matte, m)->description("The format of the files: png, tga, tiff, exr, ...");
  hostsim::ServeConfig live;
  CLI::App* serve =
      app.add_subcommand("serve", "The live host: the plug-in's panel and the current image in a web page");
  hostsim::add_serve_options(*serve, live);
  if (const int status = hostsim::parse_command_line(app, argc, argv); status >= 0) return status;

  if (*serve) return hostsim::serve(live, hostsim::image_file_formats(), hostsim::ini_settings_format());
  if (*matte) return hostsim::run_matte(m, hostsim::image_file_formats());
  return hostsim::run_program(o, hostsim::image_file_formats(), hostsim::ini_settings_format());
}
