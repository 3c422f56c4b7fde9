// hostsim: loads the plug-in as the host does and plays a user's session on a
// project of image files, with a settings file kept from one run to the next.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "hostsim/app/image_files.h"
#include "hostsim/cli/compare_options.h"
#include "hostsim/cli/interrupts.h"
#include "hostsim/cli/matte_options.h"
#include "hostsim/cli/merge_options.h"
#include "hostsim/cli/run_options.h"
#include "hostsim/cli/terminal_reporter.h"
#include "hostsim/cli/version.h"
#include "hostsim/engine/runner.h"
#include "hostsim/files/file_io.h"
#include "hostsim/ini/settings_file.h"
#include "hostsim/report/junit_file.h"
#include "hostsim/serve/http_server.h"
#include "hostsim/serve/serve_options.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // A picture of a range is some MiB, made by a reading thread and freed by
  // another. Left to itself glibc raises its mapping threshold once the
  // first is freed and keeps the later ones in its per-thread arenas, whose
  // free space grows with the range; mapped each time, they go back to the
  // system when freed, and the peak stays where the first frames put it.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
  // Before any thread: reading the mask sets it for a moment.
  hostsim::read_creation_mask();
  CLI::App app{"hostsim: a substitute host that loads the mattelens plug-in and plays a user's session"};
  app.require_subcommand(0, 1);
  hostsim::VersionRequest version;
  hostsim::add_version_options(app, version);
  hostsim::RunConfig o;
  CLI::App* run = app.add_subcommand("run", "Load the plug-in and play a session on a project");
  hostsim::add_run_options(*run, o)->description("The format of saved images: png, tga, tiff, exr, ...");
  hostsim::MatteRequest m;
  CLI::App* matte = app.add_subcommand("matte", "Save the grey views of a range of frames: the main job in one line");
  hostsim::add_matte_options(*matte, m)->description("The format of the files: png, tga, tiff, exr, ...");
  hostsim::CompareRequest versions;
  CLI::App* compare = app.add_subcommand("compare", "Two versions of a range of mattes, frame by frame: what changed");
  hostsim::add_compare_options(*compare, versions);
  hostsim::MergeRequest merging;
  CLI::App* report = app.add_subcommand("report", "The matte report of a range run in chunks");
  report->require_subcommand(1);
  CLI::App* merge =
      report->add_subcommand("merge", "Join the chunks' report shards into the report of the whole range");
  hostsim::add_merge_options(*merge, merging);
  hostsim::ServeConfig live;
  CLI::App* serve =
      app.add_subcommand("serve", "The live host: the plug-in's panel and the current image in a web page");
  hostsim::add_serve_options(*serve, live);
  if (const int status = hostsim::parse_command_line(app, argc, argv); status >= 0) return status;
  if (version.asked) return hostsim::print_versions(version);
  if (app.get_subcommands().empty()) {
    std::fprintf(stderr, "%s", app.help().c_str());
    return 2;
  }

  // The native program writes the report's JUnit file too.
  o.junit = m.run.junit = live.run.junit = merging.junit = hostsim::report_junit;
  const double timeout = *serve ? live.run.read_timeout : *matte ? m.run.read_timeout : o.read_timeout;
  hostsim::set_read_timeout(std::chrono::milliseconds(static_cast<int64_t>(timeout * 1000)));
  int status = 0;
  if (*serve) {
    status = hostsim::serve(live, hostsim::image_file_formats(), hostsim::ini_settings_format());
  } else {
    hostsim::watch_interrupts();
    // A matte run lists the files it saves on standard output.
    hostsim::TerminalReporter reporter(static_cast<bool>(*matte));
    if (*merge) status = hostsim::merge_reports(merging, reporter);
    else if (*compare) status = hostsim::run_compare(versions, hostsim::image_file_formats(), reporter);
    else if (*matte) status = hostsim::run_matte(m, hostsim::image_file_formats(), reporter);
    else status = hostsim::run_program(o, hostsim::image_file_formats(), hostsim::ini_settings_format(), reporter);
  }
  // A reader given up on may still be inside its decoder: end here, before
  // the libraries under it are unloaded.
  if (hostsim::reads_abandoned()) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
