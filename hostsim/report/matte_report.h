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
#include "hostsim/report/matte_qc.h"
#include "hostsim/report/matte_stats.h"
#include "hostsim/sim/panel_model.h"

namespace hostsim {

struct ReportFrame {
  // "saved", "written", "undone" (written, then undone), "unread": its file
  // could not be read, or "context": a frame a chunk of a range read beside
  // its own, for the checks of its first and last frame alone.
  std::string kind;
  std::string reason;  // why an unread frame could not be read
  int range = 0;       // frames of one save or one write share it: neighbours only within it
  std::string layer;   // the layer's name
  int32_t number = 0;  // the image's number in the layer
  std::string file;    // the saved file, relative to the output folder; empty for a written image
  int line = 0;        // the session line that saved or wrote it
  std::string step;    // that line's text
  std::vector<std::pair<size_t, std::string>> calls;  // transcript call indices and their commands
  MatteStats stats;                                   // of the image's own alpha, for the clips the panel showed
  uint64_t black = 0, white = 0;                      // pixels drawn pure black and pure white, as saved or written
  bool inverted = false;                              // the view drawn inverted: alpha 255 dark, 0 light
  double coverage = 0;                                // the matte's area: its alpha summed, in whole pixels
  double edge = 0;  // the soft band's width: pixels of alpha 5% to 95% over the outline's (drawn half grey)
  int32_t width = 0, height = 0;  // the picture's size
  double trend = 0;               // the coverage the frames around give here (judged frames)
  bool judged_flicker = false;    // whether it had the neighbours to be judged on it
  std::vector<HoleRegion> holes;  // the new holes, each with its box
  HoleRegion lone;                // where it alone departs from both neighbours
  uint64_t hole_pixels = 0;       // their pixels
  bool flicker = false, hole = false;
  std::string thumbnail;  // a data URI of the grey view, or empty
};

// When a frame is marked.
struct ReportThresholds {
  // Flicker: the frame's coverage departs from the trend of the frames
  // around it (a parabola through them, its most outlying two left out when
  // they depart too) by more than this share of the matte's area (at least
  // 1% of the image). Frames up to window away, of the same range, make the
  // trend; a frame needs one on each side and three in all to be judged.
  double flicker = 0.03;
  int window = 5;
  // A hole: an enclosed clear region (drawn black; white when inverted) of
  // at least this many pixels, most of them clear in neither the frame
  // before nor the frame after.
  uint64_t hole_pixels = 1;
};

// Gathers the frames as the run makes them, keeping only the black pixels
// of the last two, so that a long range stays small in memory.
class ReportCollector {
 public:
  // A frame, its numbers taken, with the grey view as saved or written, a
  // byte a pixel (what was drawn; empty when unread).
  void add(ReportFrame frame, const std::vector<uint8_t>& grey, int32_t width, int32_t height);
  // The frames with flicker and holes marked.
  std::vector<ReportFrame> frames(const ReportThresholds& thresholds) const;
  // An undo took the last write back: its frames are no longer written.
  void undo_last_write();
  bool empty() const { return frames_.empty(); }

 private:
  std::vector<ReportFrame> frames_;
  PixelMask before_, last_;  // the clear pixels of the last two frames of the range
  DrawnView drawn_;          // the newest frame's, its storage reused
  std::vector<uint8_t> light_;
};

// Marks flicker and holes on frames in order, their numbers taken; the
// context frames are neighbours, never judged.
void judge_frames(std::vector<ReportFrame>& frames, const ReportThresholds& thresholds);

// An image's alpha histogram, of pixels pixels, counted for the clips the
// panel shows (0 and 255 before it has printed them).
MatteStats stats_at_panel_clips(const std::array<uint64_t, 256>& histogram, size_t pixels, const Panel& panel);

// The counts as the report and the live host give them, with the histogram
// when asked.
nlohmann::ordered_json stats_json(const MatteStats& stats, bool with_histogram);

// The verdict of a range: its frames, those flagged and why.
struct QcCounts {
  size_t frames = 0, flagged = 0, holes = 0, flicker = 0, unread = 0;
};
QcCounts qc_counts(const std::vector<ReportFrame>& frames);
// "QC: N frames, K flagged (holes a, flicker b)", and the unread when any.
std::string qc_line(const QcCounts& counts);

// Those of the kinds ("hole", "flicker") the verdict has frames of, comma-separated.
std::string failing_kinds(const QcCounts& counts, const std::vector<std::string>& kinds);

struct ReportHeading {
  std::string title, project, session, out;
};

std::string report_html(const std::vector<ReportFrame>& frames, const ReportThresholds& thresholds,
                        const ReportHeading& heading);
// One frame as report.json lists it (no thumbnail).
nlohmann::ordered_json frame_json(const ReportFrame& frame);
nlohmann::ordered_json report_json(const std::vector<ReportFrame>& frames, const ReportThresholds& thresholds,
                                   const ReportHeading& heading);

}  // namespace hostsim
