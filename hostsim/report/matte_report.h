// The matte report: the numbers of the mattes a run saved or wrote, frame
// by frame and over each range, with the frames the checks flag, and the
// verdict over them all.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/report/report_checks.h"
#include "hostsim/report/report_frame.h"
#include "hostsim/sim/panel_model.h"

namespace hostsim {

// Gathers the frames as the run makes them, keeping only the alpha of the
// last two, so that a long range stays small in memory. The checks that
// look at pixels run on each frame once the frame after it has come.
class ReportCollector {
 public:
  explicit ReportCollector(ReportThresholds thresholds = {}) : thresholds_(thresholds) {}

  // A frame, its numbers taken, with its source's alpha and the grey view as
  // saved or written, a byte a pixel each (both empty when unread). Returns
  // the plane it no longer keeps, so that its storage can be used again.
  AlphaPlane add(ReportFrame frame, AlphaPlane alpha, const std::vector<uint8_t>& grey);
  // The frames, judged.
  std::vector<ReportFrame> frames() const;
  // An undo took the last write back: its frames are no longer written.
  void undo_last_write();
  bool empty() const { return frames_.empty(); }
  const ReportThresholds& thresholds() const { return thresholds_; }

 private:
  ReportThresholds thresholds_;
  std::vector<ReportFrame> frames_;
  AlphaPlane before_, last_;  // the alpha of the last two frames of the range
  RegionScratch scratch_;
};

// Judges frames in order, what their pixels showed already in: the
// coverages of each range, then every check's flag. Unread, undone and
// context frames are never flagged; the context frames are neighbours.
void judge_frames(std::vector<ReportFrame>& frames, const ReportThresholds& thresholds);

// An image's alpha histogram, of pixels pixels, counted for the clips the
// panel shows (0 and 255 before it has printed them).
MatteStats stats_at_panel_clips(const std::array<uint64_t, 256>& histogram, size_t pixels, const Panel& panel);

// The counts as the report and the live host give them, with the histogram
// when asked.
nlohmann::ordered_json stats_json(const MatteStats& stats, bool with_histogram);

// The verdict of a range: its frames, those flagged and by each check.
struct QcCounts {
  size_t frames = 0, flagged = 0, unread = 0;
  std::array<size_t, kCheckCount> found{};  // by Check
};
QcCounts qc_counts(const std::vector<ReportFrame>& frames);
// "QC: N frames, K flagged (holes a, specks b, flicker c, empty d)", and the unread when any.
std::string qc_line(const QcCounts& counts);

// Those of the named checks the verdict has frames of, comma-separated.
std::string failing_kinds(const QcCounts& counts, const std::vector<std::string>& names);

struct ReportHeading {
  std::string title, project, session, out;
};

// One frame as report.json lists it (no thumbnail).
nlohmann::ordered_json frame_json(const ReportFrame& frame);
nlohmann::ordered_json report_json(const std::vector<ReportFrame>& frames, const ReportThresholds& thresholds,
                                   const ReportHeading& heading);

}  // namespace hostsim
