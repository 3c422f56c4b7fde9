/*
 * Turns per-frame matte numbers into judged frames, a one-line verdict and the report's JSON.
 * Frames come in one at a time through add, which runs the pixel checks on the previous frame as
 * soon as its successor is there, so only two alpha planes are held. Coverages and flags wait
 * until judge_frames sees the whole list, since a frame's departure is judged against its range.
 * The counts, the QC line and the JSON read those flags as they stand, so judging must come first.
 */
#include "hostsim/report/matte_report.h"

#include <algorithm>

#include "hostsim/report/drawn_view.h"

namespace hostsim {

namespace {

using Json = nlohmann::ordered_json;

// The matte's area: its alpha summed, in whole pixels.
double coverage_of(const MatteStats& s) {
  double sum = 0;
  // Ten pixels at 255 and ten at 51 sum to 3060, which the division by 255 makes 12 whole pixels.
  for (size_t a = 0; a < 256; ++a) sum += static_cast<double>(s.histogram[a]) * static_cast<double>(a);
  return sum / 255.0;
}

// The soft band's pixels: alpha from 5% to 95% (13 to 242), so that grain on
// a core near 255 or residue near 0 does not count as edge.
double band_pixels(const MatteStats& s) {
  uint64_t n = 0;
  for (size_t a = 13; a <= 242; ++a) n += s.histogram[a];
  return static_cast<double>(n);
}

// The two predicates differ on context frames: these lend their coverage to the sequence but get
// no flags themselves.
bool judged_kind(FrameKind k) { return k == FrameKind::kSaved || k == FrameKind::kWritten; }
bool neighbour_kind(FrameKind k) { return k != FrameKind::kUnread && k != FrameKind::kUndone; }

}  // namespace

MatteStats stats_at_panel_clips(const std::array<uint64_t, 256>& histogram, size_t pixels, const Panel& panel) {
  const PanelNumbers clips = printed_numbers(panel);
  // A negative number counts as a clip not printed, so -1 and -1 give the full span 0 to 255.
  return matte_stats_of_histogram(histogram, pixels, std::max(clips.low, 0), clips.high >= 0 ? clips.high : 255);
}

Json stats_json(const MatteStats& s, bool with_histogram) {
  Json j{{"pixels", s.pixels},
         {"low", s.low},
         {"high", s.high},
         {"below_low", s.below_low},
         {"at_or_above_high", s.at_or_above_high},
         {"transparent", s.transparent},
         {"opaque", s.opaque},
         {"soft", s.soft}};
  if (with_histogram) j["histogram"] = s.histogram;
  return j;
}

// The newest frame's numbers, and the pixel checks of the frame before it,
// which now has both neighbours.
AlphaPlane ReportCollector::add(ReportFrame frame, AlphaPlane alpha, const std::vector<uint8_t>& grey) {
  // Black and white are counted on the drawn grey view, but coverage and edge come from
  // frame.stats, which the caller must have filled in.
  const DrawnCounts drawn = drawn_counts(grey.data(), grey.size());
  frame.black = drawn.black;
  frame.white = drawn.white;
  frame.coverage = coverage_of(frame.stats);
  frame.width = alpha.width;
  frame.height = alpha.height;
  const uint64_t outline = outline_pixels(alpha);
  // The edge's mean softness: 6000 band pixels along an outline of 2000 give 3. A matte without an
  // outline gets 0 instead of a division by zero.
  frame.edge = outline == 0 ? 0.0 : band_pixels(frame.stats) / static_cast<double>(outline);
  const bool readable = frame.kind != FrameKind::kUnread && !alpha.alpha.empty();
  const bool follows = readable && !frames_.empty() && frames_.back().range == frame.range && !last_.alpha.empty() &&
                       alpha.width == last_.width && alpha.height == last_.height;
  // A plane in before_ means the previous frame had a neighbour of its own. With frames 1, 2 and 3
  // in a range, adding 3 checks 2; the first and last of a range get no pixel checks.
  if (follows && !before_.alpha.empty() && frames_.back().kind != FrameKind::kContext) {
    // The middle plane belongs to frames_.back(), so this must run before the planes shift and the
    // new frame is pushed.
    const FrameTrio trio{before_, last_, alpha};
    for (const CheckRow& row : check_rows())
      if (row.find != nullptr) row.find(trio, thresholds_, scratch_, frames_.back());
  }
  // The oldest plane goes; a frame that does not follow starts the range anew.
  AlphaPlane retired = std::move(before_);
  before_ = follows ? std::move(last_) : AlphaPlane{};
  // An unread frame empties both planes, so the checks resume only once three readable frames have
  // followed one another.
  last_ = readable ? std::move(alpha) : AlphaPlane{};
  frames_.push_back(std::move(frame));
  return retired;
}

void ReportCollector::undo_last_write() {
  const auto last = std::find_if(frames_.rbegin(), frames_.rend(),
                                 [](const ReportFrame& f) { return f.kind == FrameKind::kWritten; });
  if (last == frames_.rend()) return;
  // The newest written frame names the range, and all its written frames are undone together;
  // saved ones stay. A second call finds the next older written range.
  const int range = last->range;
  for (ReportFrame& f : frames_)
    if (f.kind == FrameKind::kWritten && f.range == range) {
      f.kind = FrameKind::kUndone;
      for (const CheckRow& row : check_rows())
        if (row.regions != nullptr) (f.*row.regions).clear();
    }
}

std::vector<ReportFrame> ReportCollector::frames() const {
  std::vector<ReportFrame> out = frames_;
  // Judging works on the copy, so this can be called in mid-run and again after more frames.
  judge_frames(out, thresholds_);
  return out;
}

namespace {

// Each range's frames that are neighbours, in order, with their coverages
// judged as one sequence: without the new holes and specks, which their own
// checks count.
void judge_coverages(std::vector<ReportFrame>& frames, const DepartureRules& rules) {
  for (size_t start = 0; start < frames.size();) {
    size_t end = start;
    while (end < frames.size() && frames[end].range == frames[start].range) ++end;
    // Maps each place in the sequence back to its frame. With frames 4 to 7 and 5 unread, it holds
    // 4, 6 and 7, so 4 and 6 are judged as adjacent and the second result goes to 6.
    std::vector<size_t> at;
    std::vector<double> coverage;
    for (size_t i = start; i < end; ++i)
      if (neighbour_kind(frames[i].kind)) at.push_back(i), coverage.push_back(steady_coverage(frames[i]));
    const std::vector<Departure> judged = departures(coverage, rules);
    for (size_t k = 0; k < at.size(); ++k) frames[at[k]].departure = judged[k];
    start = end;
  }
}

}  // namespace

void judge_frames(std::vector<ReportFrame>& frames, const ReportThresholds& t) {
  // Frames left out of the sequences would otherwise keep a departure from an earlier judging. The
  // flags come last because a check may read the departure.
  for (ReportFrame& f : frames) f.departure = {};
  judge_coverages(frames, t.departures);
  for (ReportFrame& f : frames)
    for (const CheckRow& row : check_rows())
      f.flags[static_cast<size_t>(row.check)] = judged_kind(f.kind) && row.fires(f, t);
}

QcCounts qc_counts(const std::vector<ReportFrame>& frames) {
  QcCounts c;
  for (const ReportFrame& f : frames) {
    if (f.kind == FrameKind::kContext) continue;
    c.frames += 1;
    // A frame caught by two checks counts once here but once under each check in found, so those
    // counts can add up to more than flagged.
    c.flagged += f.flagged();
    c.unread += f.kind == FrameKind::kUnread;
    for (size_t k = 0; k < kCheckCount; ++k) c.found[k] += f.flags[k];
  }
  return c;
}

std::string qc_line(const QcCounts& c) {
  std::string counts;
  for (const CheckRow& row : check_rows())
    counts += (counts.empty() ? "" : ", ") + std::string(row.counted) + " " +
              std::to_string(c.found[static_cast<size_t>(row.check)]);
  return "QC: " + std::to_string(c.frames) + " frames, " + std::to_string(c.flagged) + " flagged (" + counts + ")" +
         (c.unread > 0 ? ", " + std::to_string(c.unread) + " unread" : "");
}

std::string failing_kinds(const QcCounts& c, const std::vector<std::string>& names) {
  std::string failing;
  // A name that matches no check adds nothing, and the result is empty when none of the named
  // checks found a frame. The order is that of names.
  for (const std::string& name : names)
    if (const CheckRow* row = check_named(name); row != nullptr && c.found[static_cast<size_t>(row->check)] > 0)
      failing += (failing.empty() ? "" : ", ") + name;
  return failing;
}

namespace {

Json verdict_json(const std::vector<ReportFrame>& frames) {
  const QcCounts c = qc_counts(frames);
  Json flagged = Json::array();
  for (const ReportFrame& f : frames) {
    if (!f.flagged()) continue;
    Json entry{{"layer", f.layer}, {"number", f.number}};
    // Each flagged frame lists every check, true or false, so a reader need not handle absent
    // keys.
    for (const CheckRow& row : check_rows()) entry[row.name] = f.flagged(row.check);
    flagged.push_back(std::move(entry));
  }
  Json j{{"frames", c.frames}, {"flagged", c.flagged}};
  for (const CheckRow& row : check_rows()) j[row.counted] = c.found[static_cast<size_t>(row.check)];
  j["unread"] = c.unread;
  j["flagged_frames"] = flagged;
  j["summary"] = qc_line(c);
  return j;
}

}  // namespace

Json frame_json(const ReportFrame& f) { return frame_fields_json(f, kInJson); }

// Expects frames already judged. The keys come out in the order they are set here, as ordered_json
// keeps insertion order.
Json report_json(const std::vector<ReportFrame>& frames, const ReportThresholds& t, const ReportHeading& heading) {
  Json j;
  j["title"] = heading.title;
  j["project"] = heading.project;
  j["session"] = heading.session;
  j["thresholds"] = thresholds_json(t);
  j["verdict"] = verdict_json(frames);
  Json list = Json::array();
  for (const ReportFrame& f : frames) list.push_back(frame_json(f));
  j["frames"] = list;
  return j;
}

}  // namespace hostsim
