// What a run tells the person running it. The engine prints nothing: each
// front end hands it a reporter (the terminal's, the live host's) and
// decides how the lines look and where they go.
#pragma once

#include <cstdint>
#include <string>

#include "hostsim/base/problem.h"
#include "hostsim/sim/violation.h"

namespace hostsim {

class Reporter {
 public:
  enum class Level {
    kStop,     // why the run cannot go on, or did not start
    kError,    // a file that could not be made; the run stops at the end of the step
    kWarning,  // something the host did that the user may not have meant
    kNote,     // a fact worth knowing: a file left out of every sequence
    kInfo,     // where a result is
  };
  virtual ~Reporter() = default;

  virtual void tell(Level level, const Problem& problem) = 0;
  // A violation of the interface the run found, as an error or, with
  // lenient, as a warning.
  virtual void violation(const Violation& violation, bool lenient) = 0;
  // One more frame saved or written: verb ("saving", "writing"), its count
  // within the range the user gave (total 0 when unknown) and what it was.
  virtual void progress(const char* verb, int64_t done, int64_t total, const std::string& what) = 0;
  // Any progress line left open is over: something else is told next.
  virtual void end_progress() = 0;
  // A saved file in place, for a front end that lists them.
  virtual void saved(const std::string& file) = 0;
  // The line that ends the run: done (true) or stopped, and what it did.
  virtual void finished(bool done, const std::string& summary) = 0;
};

}  // namespace hostsim
