/*
 * Builds each kind of line in a free function, and TerminalReporter prints what they return. On a
 * terminal a progress line is left open, without a line break, so that the next one can overwrite
 * it. open_line_ remembers this, and tell, violation and finished call end_progress first, so that
 * their text starts on a line of its own.
 */
#include "hostsim/cli/terminal_reporter.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#define ML_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define ML_ISATTY(fd) isatty(fd)
#endif

namespace hostsim {

std::string terminal_line(Reporter::Level level, const Problem& problem) {
  const char* label = "";
  switch (level) {
    case Reporter::Level::kError: label = "error: "; break;
    case Reporter::Level::kWarning: label = "warning: "; break;
    case Reporter::Level::kNote: label = "note: "; break;
    case Reporter::Level::kStop:
    case Reporter::Level::kInfo: break;
  }
  return "hostsim: " + std::string(label) + problem.text();
}

// lenient changes just the word: the kind, the call's number and the reason are printed either
// way.
std::string violation_line(const Violation& v, bool lenient) {
  return std::string("hostsim: ") + (lenient ? "warning" : "violation") + " (" + kind_name(v.kind) + "): call " +
         std::to_string(v.call_index) + ": " + v.what;
}

std::string progress_line(const char* verb, int64_t done, int64_t total, const std::string& what) {
  // Without a known total the count stands alone: 7 instead of 7/20.
  const std::string count = total > 0 ? std::to_string(done) + "/" + std::to_string(total) : std::to_string(done);
  return std::string("hostsim: ") + verb + " " + count + " " + what;
}

std::string finished_line(bool done, const std::string& summary) {
  return std::string("hostsim: ") + (done ? "done: " : "stopped: ") + summary;
}

// Descriptor 2 is standard error, where progress goes; it is asked once, at construction.
TerminalReporter::TerminalReporter(bool list_saved) : list_saved_(list_saved), terminal_(ML_ISATTY(2) != 0) {}

void TerminalReporter::tell(Level level, const Problem& problem) {
  end_progress();
  std::fprintf(stderr, "%s\n", terminal_line(level, problem).c_str());
}

void TerminalReporter::violation(const Violation& v, bool lenient) {
  end_progress();
  std::fprintf(stderr, "%s\n", violation_line(v, lenient).c_str());
}

void TerminalReporter::progress(const char* verb, int64_t done, int64_t total, const std::string& what) {
  // On a terminal the line is rewritten in place, the rest of it cleared.
  std::fprintf(stderr, terminal_ ? "\r%s\033[K" : "%s\n", progress_line(verb, done, total, what).c_str());
  // Away from a terminal the line was already ended, so nothing is left open.
  open_line_ = terminal_;
}

void TerminalReporter::end_progress() {
  if (open_line_) std::fprintf(stderr, "\n");
  // Makes a second call in a row print nothing.
  open_line_ = false;
}

void TerminalReporter::saved(const std::string& file) {
  // Paths go to standard output, apart from the messages, so a script can read them through a
  // pipe.
  if (list_saved_) std::printf("%s\n", file.c_str());
}

void TerminalReporter::finished(bool done, const std::string& summary) {
  end_progress();
  std::fprintf(stderr, "%s\n", finished_line(done, summary).c_str());
}

}  // namespace hostsim
