/*
 * Ties the flags of the live host's command line to the fields of one ServeConfig, into which
 * CLI11 writes the values when the caller parses. Nothing is parsed here, so the config must
 * outlive the parse. A field whose flag is not given keeps the value it had before, and a number
 * out of its range makes the parse fail.
 */
#include "hostsim/serve/serve_options.h"

#include "hostsim/cli/run_options.h"
#include "hostsim/serve/serve_config.h"

namespace hostsim {

void add_serve_options(CLI::App& serve, ServeConfig& c) {
  add_shared_options(serve, c.run, {false, false, "Where saved images go (OUT/saved) and the report"});
  serve.add_option("--project", c.run.project, "The project folder, or a folder of numbered frames")->required();
  serve.add_option("--settings", c.run.settings, "The settings file (INI), read first and written when the host ends");
  serve.add_option("--against", c.against,
                   "A second version of the project (v004 against v003): run through the plug-in beside the first "
                   "with the same clips, its settings never stored, and shown against it (wipe, side by side, "
                   "differences)");
  // The default shown in the help is read from c.port at this call, so a default has to be set
  // before it, not after.
  serve.add_option("--port", c.port, "The port on 127.0.0.1; 0 takes a free one")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  serve
      .add_option("--socket-port", c.socket_port,
                  "The port on 127.0.0.1 of the page's WebSocket, through which it steps; 0 takes a free one")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  // Both bounds are size_t because Range takes two of one type. The upper one, 16777216 megabytes,
  // is 2^44 bytes, which a 64-bit size_t still holds.
  serve
      .add_option("--cache-mb", c.cache_mb,
                  "Megabytes of decoded images kept once shown: stepping back and playing to and fro read no file "
                  "again")
      ->check(CLI::Range(size_t{0}, size_t{1} << 24))
      ->capture_default_str();
  serve.add_flag("--lenient", c.run.lenient, "Report interface violations as warnings");
  serve.footer(
      "Prints the address to open and serves on 127.0.0.1 only, to pages of its own; SIGINT or SIGTERM ends it,\n"
      "storing the settings and the transcript as a run does. A signal during a call of the plug-in's (a save\n"
      "asking, a range being written) answers its questions as Escape does, drops the frames still to come, closes\n"
      "the panel once the call has returned and ends with status 130. The matte report of the frames saved and\n"
      "written is kept as the host runs: the page's Report button writes OUT/report.html, and so does the end.\n\n" +
      exit_status_help({kExitSuccess, kExitUsage, kExitViolation, kExitWrite, kExitPortTaken, kExitStopped}));
}

}  // namespace hostsim
