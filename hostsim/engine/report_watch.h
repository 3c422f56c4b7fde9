// The matte report as an observer of a run: told of each frame saved or
// written, it takes the frame's numbers from the image the host shows and
// the step that made it, and writes the report when asked.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hostsim/base/image.h"
#include "hostsim/engine/report_worker.h"
#include "hostsim/files/image_store.h"
#include "hostsim/report/frame_bytes.h"
#include "hostsim/report/matte_report.h"
#include "hostsim/report/report_shard.h"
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
  // How a frame's view was drawn: the neighbours of a chunk are drawn alike.
  struct Drawing {
    int range = 0;
    std::string layer;
    PanelNumbers clips;
    ChannelOrder order;
  };

  // junit, when set, writes OUT/report.junit.xml beside the others.
  using JunitWriter = std::function<std::string(const std::vector<ReportFrame>&, const ReportHeading&)>;
  // shard, when set, makes the report a chunk's shard: the frames beside
  // the chunk are read (choice tells their alpha) and OUT/shard.json is
  // written instead of the pages.
  ReportWatch(const ImageStore& images, std::string out, JunitWriter junit, std::optional<ShardPlan> shard = {},
              ReadChoice choice = {})
      : images_(images),
        out_(std::move(out)),
        junit_(std::move(junit)),
        shard_(std::move(shard)),
        choice_(std::move(choice)) {}

  // A frame saved (file is where) or written (file empty): its source is the
  // host's current image, its picture the view as saved or written.
  void frame(const SimHost& host, FrameKind kind, const std::string& file, const Image& view, const ReportStep& step);

  // An undo took the last write back.
  void undone();

  // A frame the run could not read: it is neither saved nor written.
  void unread(const SimHost& host, const std::string& reason, const ReportStep& step);

  // OUT/report.html, report.json, report.csv (and report.junit.xml) of the
  // frames so far, once their checks have run, or a chunk's OUT/shard.json;
  // a problem, or none. counts, when given, gets the verdict.
  Problem write(const std::string& project, const std::string& session, QcCounts* counts = nullptr);
  // The file a person opens: report.html, or a chunk's shard.json.
  std::string main_file() const;

 private:
  const ImageStore& images_;
  std::string out_;
  JunitWriter junit_;
  std::optional<ShardPlan> shard_;
  ReadChoice choice_;
  // Used by the worker's jobs alone: the frames so far, and how the last
  // one was drawn, which the neighbours of a chunk are drawn as.
  ReportCollector collector_;
  std::optional<Drawing> drawing_;
  SpareBytes spare_;
  ReportWorker worker_;  // last: its thread ends before what its jobs use
};

// The report's files in out: report.html, report.json, report.csv, and
// report.junit.xml when junit is set; each whole or not at all.
Problem write_report_files(const std::string& out, const std::vector<ReportFrame>& frames,
                           const ReportThresholds& thresholds, const ReportHeading& heading,
                           const ReportWatch::JunitWriter& junit);

// JSON as the report's files hold it: one field a line, invalid text replaced.
std::string json_text(const nlohmann::ordered_json& json);

}  // namespace hostsim
