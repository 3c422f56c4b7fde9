// The matte report: the numbers and pictures of the mattes a run saved or
// wrote, frame by frame and over each range, with the frames that flicker
// or open holes marked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/base/image.h"
#include "hostsim/report/matte_stats.h"
#include "hostsim/sim/panel_model.h"

namespace hostsim {

struct ReportFrame {
  std::string kind;    // "saved", "written", or "unread": its file could not be read
  std::string reason;  // why an unread frame could not be read
  int range = 0;       // frames of one save or one write share it: neighbours only within it
  std::string layer;   // the layer's name
  int32_t number = 0;  // the image's number in the layer
  std::string file;    // the saved file, relative to the output folder; empty for a written image
  int line = 0;        // the session line that saved or wrote it
  std::string step;    // that line's text
  std::vector<std::pair<size_t, std::string>> calls;  // transcript call indices and their commands
  MatteStats stats;                                   // of the image's own alpha, for the clips the panel showed
  uint64_t hole_pixels = 0;                           // opaque in the frames before and after, not in this one
  bool flicker = false, hole = false;
  std::string thumbnail;  // a data URI of the grey view, or empty
};

// When a frame is marked, as fractions of its pixels.
struct ReportThresholds {
  // Flicker: one of the counts (below the low clip, at or above the high
  // clip, soft) differs by more than this from the frames before and after,
  // which are within it of each other.
  double flicker = 0.02;
  // A hole: more than this many of the pixels opaque in both neighbours are
  // not opaque in the frame (at least one pixel).
  double hole = 0.001;
};

// Gathers the frames as the run makes them, keeping only the opaque areas of
// the last two, so that a long range stays small in memory.
class ReportCollector {
 public:
  void add(ReportFrame frame, const Image& source);
  // The frames with flicker and holes marked.
  std::vector<ReportFrame> frames(const ReportThresholds& thresholds) const;
  bool empty() const { return frames_.empty(); }

 private:
  std::vector<ReportFrame> frames_;
  std::vector<uint64_t> before_, last_;  // opaque masks of the last two frames of the range
  int32_t mask_width_ = -1, mask_height_ = -1;
};

// The image's own alpha counted for the clips the panel shows (0 and 255
// before it has printed them).
MatteStats stats_at_panel_clips(const Image& source, const Panel& panel);

// The counts as the report and the live host give them, with the histogram
// when asked.
nlohmann::ordered_json stats_json(const MatteStats& stats, bool with_histogram);

struct ReportHeading {
  std::string title, project, session, out;
};

std::string report_html(const std::vector<ReportFrame>& frames, const ReportThresholds& thresholds,
                        const ReportHeading& heading);
nlohmann::ordered_json report_json(const std::vector<ReportFrame>& frames, const ReportThresholds& thresholds,
                                   const ReportHeading& heading);

}  // namespace hostsim
