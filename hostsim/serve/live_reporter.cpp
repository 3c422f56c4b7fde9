/*
 * Writes what a run reports to stderr, each line behind the tag, and lists the saved files under a
 * mutex, so that one thread can read the list while another adds to it.
 */
#include "hostsim/serve/live_reporter.h"

#include <cstdio>

#include "hostsim/cli/terminal_reporter.h"

namespace hostsim {

void LiveReporter::tell(Level level, const Problem& problem) {
  std::fprintf(stderr, "%s%s\n", tag.c_str(), terminal_line(level, problem).c_str());
}

void LiveReporter::violation(const Violation& v, bool lenient) {
  std::fprintf(stderr, "%s%s\n", tag.c_str(), violation_line(v, lenient).c_str());
}

void LiveReporter::progress(const char* verb, int64_t done, int64_t total, const std::string& what) {
  std::fprintf(stderr, "%s%s\n", tag.c_str(), progress_line(verb, done, total, what).c_str());
  // Runs on the reporting thread, which waits until it returns; with no callback set, the printed
  // line is all.
  if (on_progress) on_progress(verb, done, total);
}

void LiveReporter::saved(const std::string& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Kept in the order reported; a file saved twice is listed twice.
  saved_.push_back(file);
}

void LiveReporter::finished(bool done, const std::string& summary) {
  std::fprintf(stderr, "%s%s\n", tag.c_str(), finished_line(done, summary).c_str());
}

std::vector<std::string> LiveReporter::saved_files() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The copy is made before the lock is released, so later saves don't change the caller's list.
  return saved_;
}

}  // namespace hostsim
