// The live host's reporter: every line into the server's log on standard
// error, as a run from the shell prints it, and the files saved kept for
// the page's list.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "hostsim/engine/reporter.h"

namespace hostsim {

class LiveReporter : public Reporter {
 public:
  void tell(Level level, const Problem& problem) override;
  void violation(const Violation& violation, bool lenient) override;
  void progress(const char* verb, int64_t done, int64_t total, const std::string& what) override;
  void end_progress() override {}
  void saved(const std::string& file) override;
  void finished(bool done, const std::string& summary) override;

  // The files saved so far, in the order they were put in place.
  std::vector<std::string> saved_files() const;

  // Put before each line: a run beside the first says which it is.
  std::string tag;

  // Told of each file saved or image written as it is, for the page's
  // progress; set before the run's first step.
  std::function<void(const char* verb, int64_t done, int64_t total)> on_progress;

 private:
  mutable std::mutex mutex_;  // saves are told from the writers' threads
  std::vector<std::string> saved_;
};

}  // namespace hostsim
