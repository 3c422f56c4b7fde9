// hostsim: loads the plug-in as the host does and plays a user's session on a
// project of image files, with a settings file kept from one run to the next.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "hostsim/app/frame_store.h"
#include "hostsim/app/lazy_images.h"
#include "hostsim/base/cores.h"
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

namespace {

// Every command's request, filled by its options, and the subcommand it belongs to.
struct Commands {
  hostsim::VersionRequest version;
  hostsim::RunConfig run;
  hostsim::MatteRequest matte;
  hostsim::CompareRequest compare;
  hostsim::MergeRequest merge;
  hostsim::ServeConfig serve;
  CLI::App *run_app = nullptr, *matte_app = nullptr, *compare_app = nullptr, *merge_app = nullptr, *serve_app = nullptr;
};

void add_commands(CLI::App& app, Commands& c) {
  app.require_subcommand(0, 1);
  hostsim::add_version_options(app, c.version);
  c.run_app = app.add_subcommand("run", "Load the plug-in and play a session on a project");
  hostsim::add_run_options(*c.run_app, c.run)->description("The format of saved images: png, tga, tiff, exr, ...");
  c.matte_app = app.add_subcommand("matte", "Save the grey views of a range of frames: the main job in one line");
  hostsim::add_matte_options(*c.matte_app, c.matte)->description("The format of the files: png, tga, tiff, exr, ...");
  c.compare_app = app.add_subcommand("compare", "Two versions of a range of mattes, frame by frame: what changed");
  hostsim::add_compare_options(*c.compare_app, c.compare);
  CLI::App* report = app.add_subcommand("report", "The matte report of a range run in chunks");
  report->require_subcommand(1);
  c.merge_app = report->add_subcommand("merge", "Join the chunks' report shards into the report of the whole range");
  hostsim::add_merge_options(*c.merge_app, c.merge);
  c.serve_app = app.add_subcommand("serve", "The live host: the plug-in's panel and the current image in a web page");
  hostsim::add_serve_options(*c.serve_app, c.serve);
}

// The program's store: frames and views through the pipeline, the image
// library loaded when a file needs it. Made once the cores are known.
hostsim::FrameStore& frame_store() {
  static hostsim::FrameStore store(hostsim::lazy_image_library(), hostsim::cores_in_use().cores);
  return store;
}

// Runs the command the line chose; its exit status.
int run_command(Commands& c) {
  // The native program writes the report's JUnit file too.
  c.run.junit = c.matte.run.junit = c.serve.run.junit = c.merge.junit = hostsim::report_junit;
  const hostsim::RunConfig& run = *c.serve_app ? c.serve.run : *c.matte_app ? c.matte.run : c.run;
  hostsim::set_cores_in_use(hostsim::cores_to_use(hostsim::read_core_limits(), run.jobs));
  hostsim::FrameStore& images = frame_store();
  images.pipeline().read_timeout = std::chrono::milliseconds(static_cast<int64_t>(run.read_timeout * 1000));
  if (*c.serve_app) return hostsim::serve(c.serve, images, hostsim::ini_settings_format(), hostsim::lazy_colour());
  hostsim::watch_interrupts();
  // A matte run lists the files it saves on standard output.
  hostsim::TerminalReporter reporter(static_cast<bool>(*c.matte_app));
  if (*c.merge_app) return hostsim::merge_reports(c.merge, reporter);
  if (*c.compare_app) return hostsim::run_compare(c.compare, images, reporter);
  if (*c.matte_app) return hostsim::run_matte(c.matte, images, reporter);
  return hostsim::run_program(c.run, images, hostsim::ini_settings_format(), reporter);
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // A picture of a range is some MiB, made by a reading thread and freed by
  // another. Left to itself glibc raises its mapping threshold once the
  // first is freed and keeps the later ones in its per-thread arenas, whose
  // free space grows with the range; mapped each time, they go back to the
  // system when freed, and the peak stays where the first frames put it.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  // Setting it fixes the trim threshold at 128 KiB too: the state of each
  // frame's decoder and encoder (a quarter of a MiB) would go back to the
  // system when freed and be faulted in again for the next frame.
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
  // Before any thread: reading the mask sets it for a moment.
  hostsim::read_creation_mask();
  CLI::App app{"hostsim: a substitute host that loads the mattelens plug-in and plays a user's session"};
  Commands commands;
  add_commands(app, commands);
  if (const int status = hostsim::parse_command_line(app, argc, argv); status >= 0) return status;
  if (commands.version.asked) return hostsim::print_versions(commands.version);
  if (app.get_subcommands().empty()) {
    std::fprintf(stderr, "%s", app.help().c_str());
    return hostsim::kExitUsage;
  }
  const int status = run_command(commands);
  // A reader given up on may still be inside its decoder: end here, before
  // the libraries under it are unloaded.
  if (frame_store().pipeline().abandoned_reads()) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
