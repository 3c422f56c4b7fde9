// hostsim built for every target the plug-in has (the 32-bit Windows one
// among them) with header-only libraries beside the standard library: TGA
// pictures, the same command line and settings file as the native program.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "hostsim/cli/interrupts.h"
#include "hostsim/cli/matte_options.h"
#include "hostsim/cli/run_options.h"
#include "hostsim/cli/terminal_reporter.h"
#include "hostsim/cli/version.h"
#include "hostsim/engine/runner.h"
#include "hostsim/files/file_io.h"
#include "hostsim/files/tga.h"
#include "hostsim/ini/settings_file.h"

int main(int argc, char** argv) {
  // Before any thread: reading the mask sets it for a moment.
  hostsim::read_creation_mask();
  CLI::App app{"hostsim: a substitute host that loads the mattelens plug-in and plays a user's session"};
  app.require_subcommand(0, 1);
  hostsim::VersionRequest version;
  hostsim::add_version_options(app, version);
  hostsim::RunConfig o;
  o.image_mode = "tga";
  CLI::App* run = app.add_subcommand("run", "Load the plug-in and play a session on a project");
  hostsim::add_run_options(*run, o)
      ->description("The format of saved images: this build writes tga")
      ->check(CLI::IsMember({"tga"}));
  hostsim::MatteRequest m;
  m.run.image_mode = "tga";
  CLI::App* matte = app.add_subcommand("matte", "Save the grey views of a range of frames: the main job in one line");
  hostsim::add_matte_options(*matte, m)
      ->description("The format of the files: this build writes tga")
      ->check(CLI::IsMember({"tga"}));
  // This build writes the report without its JUnit file and its pictures:
  // it has no XML library and no PNG encoder.
  for (CLI::App* command : {run, matte})
    command->get_option("--report")
        ->description(
            "Write the matte report of the frames saved and written: OUT/report.html (its contact sheet without "
            "pictures in this build), report.json and report.csv; the native hostsim writes report.junit.xml too");
  if (const int status = hostsim::parse_command_line(app, argc, argv); status >= 0) return status;
  if (version.asked) return hostsim::print_versions(version);
  if (app.get_subcommands().empty()) {
    std::fprintf(stderr, "%s", app.help().c_str());
    return hostsim::kExitUsage;
  }

  // A matte run lists the files it saves on standard output.
  hostsim::watch_interrupts();
  hostsim::TerminalReporter reporter(static_cast<bool>(*matte));
  if (*matte) return hostsim::run_matte(m, hostsim::tga_formats(), reporter);
  return hostsim::run_program(o, hostsim::tga_formats(), hostsim::ini_settings_format(), reporter);
}
