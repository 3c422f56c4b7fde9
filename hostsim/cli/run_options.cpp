/*
 * Declares the options that several subcommands share, those of a report and those of a session
 * run, and parses the finished command line. The add functions bind options to the caller's
 * RunConfig, which must outlive the parse, and return --image-mode where a program may want to add
 * its own check. parse_command_line comes last, once all subcommands exist, and turns CLI11's
 * outcome into one of hostsim's exit statuses.
 */
#include "hostsim/cli/run_options.h"

#include "hostsim/base/cores.h"
#include "hostsim/cli/program_files.h"
#include "hostsim/engine/session.h"

namespace hostsim {

CLI::Option* add_shared_options(CLI::App& app, RunConfig& o, const SharedOptions& shared) {
  if (shared.plugin_required) {
    app.add_option("--plugin", o.plugin, "The plug-in library (mattelens.so, mattelens.dll)")->required();
  } else {
    // The search result is stored before parsing, so a --plugin on the command line simply
    // overwrites it. If the search finds nothing the field is empty, and the parse still succeeds.
    o.plugin = plugin_beside_program();
    app.add_option("--plugin", o.plugin, "The plug-in library; the one that came with hostsim when not given");
  }
  CLI::Option* out = app.add_option("--out", o.out, shared.out_help);
  // When the folder is optional, the help shows the default that the configuration already holds.
  if (shared.out_required) out->required();
  else out->capture_default_str();
  CLI::Option* image_mode =
      app.add_option("--image-mode", o.image_mode, "The format of saved images")->capture_default_str();
  app.add_option("--channel-order", o.channel_order, "Byte order of host pixels, e.g. rgba or bgra")
      ->capture_default_str();
  app.add_option("--transcript", o.transcript, "Write every step and host call, one JSON object a line");
  app.add_option("--alpha-channel", o.scope.choice.alpha_channel,
                 "The channel that holds the matte, e.g. mask or beauty.A; the file's own alpha when not given");
  app.add_option("--read-timeout", o.read_timeout, "Seconds a frame's reading may take before it counts as unreadable")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  // The help text is built when the options are declared, so the system's limits are read then,
  // even if no help is asked for. Passing 0 jobs gives the figure for a run without --jobs, and
  // the range starts at 1 because 0 stands for not given.
  app.add_option("--jobs", o.jobs,
                 "The cores to use: frames read and files written on as many threads beside the plug-in's; "
                 "here " +
                     cores_text(cores_to_use(read_core_limits(), 0)) + " when not given")
      ->check(CLI::Range(1, 1024));
  return image_mode;
}

void add_report_options(CLI::App& app, RunConfig& o) {
  app.add_flag("--report", o.report,
               "Write the matte report of the frames saved and written: OUT/report.html, report.json, report.csv "
               "and report.junit.xml");
  // Asking for a failure needs the report to judge by, so the callback turns it on. The order on
  // the command line does not matter, since a --report that was left out writes nothing to the
  // field.
  app.add_option_function<std::vector<std::string>>(
         "--fail-on",
         [&o](const std::vector<std::string>& kinds) {
           o.fail_on = kinds;
           o.report = true;
         },
         "Make frames the report flags for these (" + check_names_text() +
             "; comma-separated) fail the run with exit status 6; implies --report")
      ->delimiter(',')
      ->check(CLI::IsMember(check_names()));
}

CLI::Option* add_run_options(CLI::App& run, RunConfig& o) {
  // A session run must name its plug-in but may leave out --out, which then keeps its default.
  CLI::Option* image_mode = add_shared_options(run, o, {true, false, "Where saved images and snapshots go"});
  run.add_option("--project", o.project,
                 "The project folder: one folder per layer of numbered images, stacked by the file 'layers' or by name")
      ->required();
  run.add_option("--session", o.session, "The session file: one step a line (see examples/sessions)")->required();
  run.add_option("--settings", o.settings, "The settings file (INI), read first and written last");
  run.add_option("--save-project", o.save_project, "Write the project as the session left it to a new folder");
  add_report_options(run, o);
  run.add_flag("--lenient", o.lenient, "Warn about interface violations instead of stopping");
  run.add_flag("--strict", o.strict,
               "Make every warning an error: a question the session left unanswered, an answer refused or never "
               "asked for, a number outside the bounds asked");
  run.footer(session_steps_help() + "\n\n" + kImageReadingHelp + "\n\n" +
             exit_status_help(
                 {kExitSuccess, kExitUsage, kExitSession, kExitViolation, kExitWrite, kExitFlagged, kExitStopped}));
  return image_mode;
}

namespace {

// Only -x and --name are options: on Windows the library would also take
// /name for one, and with it a Unix path such as /shots/x given under wine.
void unix_style_options(CLI::App& app) {
  // A CLI11 subcommand copies this setting from its parent when it is created, so those already
  // made must be visited one by one. The empty filter returns all subcommands, where a call
  // without one would return only those parsed.
  app.allow_windows_style_options(false);
  for (CLI::App* sub : app.get_subcommands({})) unix_style_options(*sub);
}

}  // namespace

int parse_command_line(CLI::App& app, int argc, char** argv) {
  unix_style_options(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports a request for help as an exception too. exit prints the help or the error and
    // returns 0 for help; its other codes all become the usage status.
    return app.exit(e) == 0 ? kExitSuccess : kExitUsage;
  }
  // A result of -1 means the parse went through and there is no status to exit with yet.
  return -1;
}

}  // namespace hostsim
