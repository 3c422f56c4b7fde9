// The reporter of a run started from a shell: every line on standard error,
// "hostsim: ..." as scripts match them; progress on one line rewritten in
// place when standard error is a terminal; saved files on standard output
// when asked for.
#pragma once

#include "hostsim/engine/reporter.h"

namespace hostsim {

class TerminalReporter : public Reporter {
 public:
  // list_saved: each saved file's path on standard output too.
  explicit TerminalReporter(bool list_saved = false);

  void tell(Level level, const Problem& problem) override;
  void violation(const Violation& violation, bool lenient) override;
  void progress(const char* verb, int64_t done, int64_t total, const std::string& what) override;
  void end_progress() override;
  void saved(const std::string& file) override;
  void finished(bool done, const std::string& summary) override;

 private:
  bool list_saved_;
  bool terminal_;
  bool open_line_ = false;
};

// The lines the terminal shows, without their end: what the live host's
// log prints too.
std::string terminal_line(Reporter::Level level, const Problem& problem);
std::string violation_line(const Violation& violation, bool lenient);
std::string progress_line(const char* verb, int64_t done, int64_t total, const std::string& what);
std::string finished_line(bool done, const std::string& summary);

}  // namespace hostsim
