/*
 * Plays a whole session file through a HostRun. The options are checked and the session parsed in
 * full before the HostRun exists, so an unreadable last line stops the run before its first step.
 */
#include "hostsim/engine/runner.h"

#include <fstream>
#include <sstream>

#include "hostsim/engine/host_run.h"
#include "hostsim/engine/session.h"

namespace hostsim {

int run_program(const RunConfig& o, const ImageStore& images, const SettingsFormat& settings_format,
                Reporter& reporter) {
  if (const Problem p = check_run_config(o, images)) {
    reporter.tell(Reporter::Level::kStop, p);
    return kExitUsage;
  }
  std::ifstream session_in(o.session, std::ios::binary);
  if (!session_in) {
    reporter.tell(Reporter::Level::kStop, {"", "cannot read the session " + o.session});
    return kExitUsage;
  }
  std::stringstream session_text;
  session_text << session_in.rdbuf();
  const ParsedSession session = parse_session(session_text.str(), o.session);
  if (session.error) {
    reporter.tell(Reporter::Level::kStop, session.error);
    return kExitSession;
  }

  HostRun run(o, images, settings_format, o.session, reporter);
  if (run.status() != kExitSuccess) return run.status();
  for (const Step& step : session.steps) {
    // A failed step skips the steps after it, yet finish still runs, and its result is the exit
    // status.
    if (const SessionFailure failure = run.step(step)) {
      run.stop_at(failure);
      break;
    }
  }
  return run.finish();
}

}  // namespace hostsim
