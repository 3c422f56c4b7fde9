// A user's session with the plug-in: one step a line, run in order against a
// SimHost, each step checked after it runs. session_steps_help() lists the steps;
// `hostsim run --help` prints it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "hostsim/base/problem.h"
#include "hostsim/sim/sim_host.h"

namespace hostsim {

struct Step {
  enum Kind {
    kOpen,
    kParameters,
    kEvent,
    kMove,
    kClick,
    kSlide,
    kAbout,
    kStart,
    kWork,
    kClose,
    kFinish,
    kPrefer,
    kAnswerChoice,
    kAnswerNumber,
    kAnswerKeep,
    kAnswerFile,
    kAnswerCancel,
    kUndo,
    kSnapshotPanel,
    kSnapshotView,
  } kind = kOpen;
  int32_t a = 0, b = 0;  // numbers of the step
  std::string text;      // file name or answer
  int line = 0;
  std::string source;  // the line as the session file has it
};

// The steps a session file may hold, one a line, as `hostsim run --help`
// shows them: made from the table the parser and the runner use.
std::string session_steps_help();

// Any bytes as one quoted word of a session line, which the steps that take
// a file, a language or a text read back byte for byte: backslash, quote and
// the control bytes escaped, every other byte as it is.
std::string session_quoted(const std::string& bytes);

// The name a session gives a panel control, or empty for an id it has no name for.
const char* control_name(int32_t id);

// The session language's words, from the tables its parser reads: the
// verbs (each a line's first words), the controls' names and the events'.
std::vector<std::string> session_verbs();
std::vector<std::string> session_controls();
std::vector<std::string> session_events();

struct ParsedSession {
  std::vector<Step> steps;
  Problem error;  // where: "FILE:LINE"; empty when the whole file parsed
};

// Parses a whole session; on the first bad line, no step is returned.
ParsedSession parse_session(const std::string& text, const std::string& file_name);

// Why a session stopped before its end.
struct SessionFailure {
  enum Kind {
    kNone,
    kStep,       // a step that cannot run here: the session is at fault
    kViolation,  // the plug-in broke the interface (strict mode)
    kWrite,      // a file could not be written
    kRead,       // an image the step showed could not be read
    kStopped,    // a signal asked the run to stop
  } kind = kNone;
  Problem problem;  // where: "FILE:LINE", once the runner has placed it

  SessionFailure() = default;
  SessionFailure(Kind k, std::string reason) : kind(k), problem{"", std::move(reason)} {}
  explicit operator bool() const { return kind != kNone; }
};

struct SessionHooks {
  // Write the picture to the file the session names; return why not (kStep
  // for a name the session may not use, kWrite for a failed write), or none.
  std::function<SessionFailure(const std::string& file, const Image& rgba)> write_panel;
  // The view as the host's viewer shows it: opaque, or over a checkerboard.
  std::function<SessionFailure(const std::string& file, const Image& view, bool checker)> write_view;
  // A write the host made for the plug-in during the step (a saved image)
  // that failed, or empty; asked after every step.
  std::function<Problem()> failed_write;
  // An image the step showed that could not be read, or empty; asked after every step.
  std::function<Problem()> failed_read;
  // After each step that ran: the step and its result ("result N" for events).
  std::function<void(const Step&, const std::string& note)> log;
  // A warning, with the session line it belongs to.
  std::function<void(int line, const std::string& text)> warn;
};

// Runs steps one at a time, for a driver that makes them as it goes (the live
// host) as for a session file.
class SessionRunner {
 public:
  SessionRunner(SimHost& host, const SessionHooks& hooks, std::string file_name);
  // Runs one step and checks it; a failure names the file and the step's line.
  SessionFailure run(const Step& step);
  // The answers still queued are warnings at the lines that queued them.
  SessionFailure end();

 private:
  SessionFailure placed(int line, SessionFailure failure) const;

  SimHost& host_;
  const SessionHooks& hooks_;
  std::string file_name_;
  std::deque<int> choice_lines_, number_lines_, file_lines_;  // where each queued answer came from
  size_t warnings_seen_;
};

// Runs the steps; stops at the first that fails: one that cannot run, an
// entry point called out of order, a violation in strict mode, a warning
// with strict answers, a file that could not be written. Answers still
// queued at the end are warnings at the lines that queued them.
SessionFailure run_session(SimHost& host, const std::vector<Step>& steps, const SessionHooks& hooks,
                           const std::string& file_name);

}  // namespace hostsim
