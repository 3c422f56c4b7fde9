// The matte report as an observer of a run: told of each frame saved or
// written, it takes the frame's numbers from the image the host shows and
// the step that made it, and writes the report when asked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "hostsim/base/image.h"
#include "hostsim/files/image_store.h"
#include "hostsim/engine/report_worker.h"
#include "hostsim/report/matte_report.h"
#include "hostsim/sim/sim_host.h"

namespace hostsim {

// The step a frame came from.
struct ReportStep {
  int line = 0;
  std::string text;
  size_t calls_before = 0;  // calls already handed to the transcript and dropped from the host's record
};

class ReportWatch {
 public:
  // junit, when set, writes OUT/report.junit.xml beside the others.
  using JunitWriter = std::function<std::string(const std::vector<ReportFrame>&, const ReportHeading&)>;
  ReportWatch(const ImageStore& images, std::string out, JunitWriter junit)
      : images_(images), out_(std::move(out)), junit_(std::move(junit)) {}

  // A frame saved (file is where) or written (file empty): its source is the
  // host's current image, its picture the view as saved or written.
  void frame(const SimHost& host, const char* kind, const std::string& file, const Image& view, const ReportStep& step);

  // An undo took the last write back.
  void undone();

  // A frame the run could not read: it is neither saved nor written.
  void unread(const SimHost& host, const std::string& reason, const ReportStep& step);

  // OUT/report.html, report.json, report.csv (and report.junit.xml) of the
  // frames so far, once their checks have run; a problem, or none. counts,
  // when given, gets the verdict.
  Problem write(const std::string& project, const std::string& session, QcCounts* counts = nullptr);

 private:
  const ImageStore& images_;
  std::string out_;
  JunitWriter junit_;
  ReportCollector collector_;  // used by the worker's jobs alone
  ReportWorker worker_;        // last: its thread ends before what its jobs use
};

}  // namespace hostsim
