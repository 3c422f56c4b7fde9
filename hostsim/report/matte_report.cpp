/*
 * Collects a range's frames one at a time, judges them against each other and renders the result
 * as JSON or as an HTML page. Callers hand each frame to ReportCollector::add in range order,
 * since holes are found by comparing a frame's mask with those added just before and after it.
 * frames() then judges a copy with the given thresholds, setting the hole and flicker flags that
 * the counts, the verdict and the page read. The rendering functions judge nothing themselves:
 * they show the flags as they stand.
 */
#include "hostsim/report/matte_report.h"

#include "hostsim/report/html_text.h"
#include "hostsim/report/report_styles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace hostsim {

namespace {

using Json = nlohmann::ordered_json;

std::string escaped(const std::string& text) { return html_escaped(text); }

std::string number(double v, int decimals = 1) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// A frame without pixels gives a plain 0 instead of a division by zero; otherwise two decimals, so
// 1 of 8 reads 12.50.
std::string percent(uint64_t count, uint64_t of) {
  return of == 0 ? "0" : number(100.0 * static_cast<double>(count) / static_cast<double>(of), 2);
}

// Built from the index in the list, not from the frame's number, which may recur in another layer
// or range. Plots, contact sheet and verdict link to this id, so they must walk the same list as
// the sections do.
std::string frame_id(size_t i) { return "frame-" + std::to_string(i); }

// The histogram with its two clip marks: bars on a square-root scale of the
// largest soft value, so that the soft values show; the empty and full bars,
// often far larger, run off the top.
std::string histogram_svg(const MatteStats& s) {
  const double w = 512, h = 120;
  uint64_t top = *std::max_element(s.histogram.begin() + 1, s.histogram.end() - 1);
  // With no soft value at all the larger of the two end bars sets the scale, and the 1 keeps an
  // empty histogram from causing a division by zero below.
  if (top == 0) top = std::max<uint64_t>({1, s.histogram[0], s.histogram[255]});
  std::string svg = "<svg class=\"histogram\" viewBox=\"0 0 " + number(w, 0) + " " + number(h + 16, 0) +
                    "\" role=\"img\" aria-label=\"histogram of the alpha values, clips at " + std::to_string(s.low) +
                    " and " + std::to_string(s.high) + "\"><rect width=\"512\" height=\"120\" class=\"plate\"/>";
  // The bars as one outline of steps, in whole units: a thousand frames' histograms stay small.
  std::string bars = "<path class=\"bars\" d=\"M0 120";
  for (int v = 0; v < 256; ++v) {
    // The root lifts small counts: a value with a quarter of the tallest soft value's pixels is
    // drawn 60 high, not 30. The clamp holds the end bars at 120.
    const double bar =
        std::min(h, h * std::sqrt(static_cast<double>(s.histogram[static_cast<size_t>(v)]) / static_cast<double>(top)));
    // Each value takes two units, V setting the height and H running to the bar's right side:
    // value 10 spans 20 to 22.
    bars += "V" + number(h - bar, 0) + "H" + std::to_string(2 * v + 2);
  }
  svg += bars + "V120Z\"/>";
  for (const auto& [value, name] : {std::pair<int, const char*>{s.low, "low"}, {s.high, "high"}}) {
    // The middle of the value's two-unit bar: a clip of 10 stands at 21.
    const std::string x = number(value * 2.0 + 1, 0);
    svg += "<line class=\"clip\" x1=\"" + x + "\" y1=\"0\" x2=\"" + x + "\" y2=\"120\"/>";
    svg += "<text x=\"" + x + "\" y=\"132\" class=\"clip-label\" text-anchor=\"middle\">" + std::string(name) + " " +
           std::to_string(value) + "</text>";
  }
  return svg + "</svg>";
}

// One figure over the frames: its name, its unit and its value for a frame.
struct Curve {
  const char* name;
  const char* unit;
  // A plain function pointer, so the lambdas in kCurves must capture nothing.
  double (*value)(const ReportFrame&);
};

double share(uint64_t count, const MatteStats& s) {
  return s.pixels == 0 ? 0.0 : 100.0 * static_cast<double>(count) / static_cast<double>(s.pixels);
}

const Curve kCurves[] = {
    {"coverage (mean alpha)", "%",
     [](const ReportFrame& f) {
       // Coverage is kept in pixels, so it is divided by the frame's size: 250 of 1000 pixels
       // reads 25%.
       return f.stats.pixels == 0 ? 0.0 : 100.0 * f.coverage / static_cast<double>(f.stats.pixels);
     }},
    {"opaque (alpha 255)", "%", [](const ReportFrame& f) { return share(f.stats.opaque, f.stats); }},
    {"soft (alpha 1 to 254)", "%", [](const ReportFrame& f) { return share(f.stats.soft, f.stats); }},
    {"edge softness (soft band width)", " px", [](const ReportFrame& f) { return f.edge; }},
};

// The axis of a curve: its data's low and high, widened a little, never flat.
std::pair<double, double> axis_of(const std::vector<ReportFrame>& frames, const Curve& c) {
  // The start values are reversed: the first readable frame replaces both, and if they are still
  // reversed after the loop no frame was readable and the axis is 0 to 1.
  double low = 1e300, high = -1e300;
  for (const ReportFrame& f : frames)
    if (f.kind != "unread") low = std::min(low, c.value(f)), high = std::max(high, c.value(f));
  if (low > high) return {0, 1};
  // A tenth of the spread on each side, with a floor for equal values: a curve constant at 50 gets
  // 0.25 and runs from 49.75 to 50.25, so plot_svg does not divide by zero.
  const double pad = std::max((high - low) * 0.1, std::max(std::abs(high) * 0.005, 1e-3));
  return {low - pad, high + pad};
}

// A curve over the frames, scaled to its data; flagged frames marked, frame
// numbers on at most a dozen ticks, so that 500 frames stay legible.
std::string plot_svg(const std::vector<ReportFrame>& frames, const Curve& c) {
  const double w = 460, h = 180, left = 58, bottom = 24, top = 22;
  const size_t n = frames.size();
  auto x_of = [&](size_t i) {
    // A single frame is set in the middle, as the spacing would divide by n - 1 = 0.
    return left + (n <= 1 ? (w - left) / 2 : (w - left - 8) * static_cast<double>(i) / static_cast<double>(n - 1));
  };
  const std::pair<double, double> axis = axis_of(frames, c);
  const double low = axis.first, high = axis.second;
  // SVG's y grows downwards, so the axis's low end lands at 156 and its high end at 22.
  auto y_of = [&](double v) { return top + (h - top - bottom) * (1.0 - (v - low) / (high - low)); };
  std::string svg = "<svg class=\"plot\" viewBox=\"0 0 460 180\" role=\"img\" aria-label=\"" + std::string(c.name) +
                    " over the frames\"><text x=\"" + number(left, 0) + "\" y=\"14\" class=\"title\">" + c.name +
                    "</text>";
  for (int k = 0; k <= 2; ++k) {
    // The grid lines stand at 10%, 50% and 90% of the axis; their labels are the values found
    // there, not round numbers.
    const double v = low + (high - low) * (0.1 + 0.4 * k);
    const std::string y = number(y_of(v), 1);
    svg += "<line class=\"grid\" x1=\"" + number(left, 0) + "\" y1=\"" + y + "\" x2=\"460\" y2=\"" + y +
           "\"/><text x=\"" + number(left - 4, 0) + "\" y=\"" + y +
           "\" class=\"axis\" text-anchor=\"end\" dominant-baseline=\"middle\">" + number(v, high - low < 1 ? 2 : 1) +
           c.unit + "</text>";
  }
  std::string d;
  for (size_t i = 0; i < n; ++i) {
    // A frame that could not be read has no numbers, and a new range starts a new line.
    if (frames[i].kind == "unread") continue;
    // L continues the line; M starts one afresh after a change of range or an unread frame, so
    // that no line bridges the gap. For i = 0 the test stops before it reads frames[i - 1].
    const bool joined = i > 0 && frames[i].range == frames[i - 1].range && frames[i - 1].kind != "unread";
    d += (joined ? "L" : "M") + number(x_of(i), 1) + " " + number(y_of(c.value(frames[i])), 1);
  }
  svg += "<path class=\"curve\" d=\"" + d + "\"/>";
  // Rounded up: with 500 frames every 42nd gets a tick, twelve in all.
  const size_t every = std::max<size_t>(1, (n + 11) / 12);
  for (size_t i = 0; i < n; ++i) {
    const std::string x = number(x_of(i), 1);
    if (frames[i].flicker || frames[i].hole)
      svg += "<a href=\"#" + frame_id(i) + "\"><line class=\"marked\" x1=\"" + x + "\" y1=\"" + number(top, 0) +
             "\" x2=\"" + x + "\" y2=\"" + number(h - bottom, 0) + "\"><title>frame " +
             std::to_string(frames[i].number) + (frames[i].hole ? ": hole" : "") +
             (frames[i].flicker ? ": flicker" : "") + "</title></line></a>";
    if (i % every == 0)
      svg += "<text x=\"" + x + "\" y=\"" + number(h - 8, 0) + "\" class=\"axis\" text-anchor=\"middle\">" +
             std::to_string(frames[i].number) + "</text>";
  }
  return svg + "</svg>";
}

std::string plots_html(const std::vector<ReportFrame>& frames) {
  std::string h = "<div class=\"plots\">";
  for (const Curve& c : kCurves) h += plot_svg(frames, c);
  return h + "</div>";
}

}  // namespace

MatteStats stats_at_panel_clips(const std::array<uint64_t, 256>& histogram, size_t pixels, const Panel& panel) {
  // A negative clip falls back to the end of the alpha scale, low to 0 and high to 255; a high
  // clip of 0 is kept as 0.
  const PanelNumbers clips = printed_numbers(panel);
  return matte_stats_of_histogram(histogram, pixels, std::max(clips.low, 0), clips.high >= 0 ? clips.high : 255);
}

// frame_json asks for this without the histogram and adds that as its own last key, after the
// short figures: ordered_json keeps keys in the order they are put in.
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

namespace {

// The matte's area: its alpha summed, in whole pixels.
double coverage_of(const MatteStats& s) {
  double sum = 0;
  // Partly transparent pixels count in part: 100 pixels at 255 and 100 at 51 make 100 + 20 = 120.
  for (size_t a = 0; a < 256; ++a) sum += static_cast<double>(s.histogram[a]) * static_cast<double>(a);
  return sum / 255.0;
}

// The soft band's pixels: alpha from 5% to 95% (13 to 242), so that grain on
// a core near 255 or residue near 0 does not count as edge.
double band_pixels(const MatteStats& s) {
  uint64_t n = 0;
  // The bounds are the whole levels between 12.75 and 242.25, which are 5% and 95% of 255.
  for (size_t a = 13; a <= 242; ++a) n += s.histogram[a];
  return static_cast<double>(n);
}

}  // namespace

// The newest frame's numbers, and the holes of the frame before it, which
// now has both neighbours.
void ReportCollector::add(ReportFrame frame, const std::vector<uint8_t>& grey, int32_t width, int32_t height) {
  DrawnView& drawn = drawn_;
  // An empty grey view is passed as 0 by 0, so that drawn_grey reads no byte of it and leaves an
  // empty mask.
  drawn_grey(grey.data(), grey.empty() ? 0 : width, grey.empty() ? 0 : height, frame.inverted, drawn, light_);
  frame.black = drawn.black_pixels;
  frame.white = drawn.white_pixels;
  frame.coverage = coverage_of(frame.stats);
  frame.width = drawn.clear.width;
  frame.height = drawn.clear.height;
  // The band's area over the outline's length is its mean width: 600 band pixels along an outline
  // of 200 give 3 px. A picture without an outline gets 0.
  frame.edge = drawn.outline_pixels == 0 ? 0.0 : band_pixels(frame.stats) / static_cast<double>(drawn.outline_pixels);
  const bool readable = frame.kind != "unread";
  // A frame follows only one of the same range and size, both of them readable. The hole search
  // compares masks pixel by pixel at the same index, so a change of size has to break the run.
  const bool follows = !frames_.empty() && frames_.back().range == frame.range && frames_.back().kind != "unread" &&
                       readable && drawn.clear.width == last_.width && drawn.clear.height == last_.height;
  // A filled before_ means that the middle frame itself followed its predecessor, so all three
  // masks belong to one unbroken run. The first and last frame of a run are therefore not
  // searched: with frames 1, 2 and 3, adding 3 searches frame 2 alone.
  if (follows && frames_.size() >= 2 && !before_.bits.empty()) {
    ReportFrame& middle = frames_.back();
    middle.holes = new_holes(last_, before_, drawn.clear);
    middle.lone = lone_change(last_, before_, drawn.clear);
    // Sums every new hole, however small; the size threshold comes in later, region by region, in
    // judge_frames.
    for (const HoleRegion& r : middle.holes) middle.hole_pixels += r.pixels;
  }
  // The three masks turn round: the oldest one's storage takes the next frame.
  std::swap(before_, last_);
  // last_ becomes the new frame's mask, and drawn.clear the oldest buffer, which the next
  // drawn_grey overwrites. The search above needs all three masks, so the swaps must come after
  // it.
  std::swap(last_, drawn.clear);
  // Empty bits are the mark of a broken run: the next call finds before_ or last_ empty and does
  // not search across the break. Clearing, unlike a fresh mask, keeps the storage for reuse.
  if (!follows) before_.bits.clear();
  if (!readable) last_.bits.clear();
  frames_.push_back(std::move(frame));
}

namespace {

// The neighbours of frame i that make its trend: readable frames of its
// range up to window away, as (offset, coverage).
std::vector<std::pair<int, double>> trend_points(const std::vector<ReportFrame>& frames, size_t i, int window) {
  std::vector<std::pair<int, double>> points;
  for (int d = -window; d <= window; ++d) {
    // Signed, since i + d falls below 0 near the start of the list.
    const auto j = static_cast<int64_t>(i) + d;
    if (d == 0 || j < 0 || j >= static_cast<int64_t>(frames.size())) continue;
    const ReportFrame& n = frames[static_cast<size_t>(j)];
    // Frames of kind context do pass here: judge_frames skips them, yet their coverage supports
    // the trend of the frames beside them.
    if (n.range == frames[i].range && n.kind != "unread" && n.kind != "undone") points.emplace_back(d, n.coverage);
  }
  return points;
}

// How far point j departs from the parabola through the others: a far
// outlier pulls a fit through all the points towards it, so that its own
// residual can be smaller than its neighbours'.
double departure(const std::vector<std::pair<int, double>>& points, size_t j) {
  std::vector<std::pair<int, double>> others = points;
  others.erase(others.begin() + static_cast<std::ptrdiff_t>(j));
  std::array<double, 3> k{};
  // No fit through the others gives 0, which does not exceed the limit, so such a point is kept.
  if (!fit_parabola(others, k)) return 0;
  const double t = points[j].first;
  return std::abs(points[j].second - (k[0] + k[1] * t + k[2] * t * t));
}

// The trend at frame i, its most outlying neighbour left out (up to two)
// while it departs from the parabola through the others by more than limit:
// another frame's flicker must not bend this one's trend. False when i
// cannot be judged.
bool robust_trend(std::vector<std::pair<int, double>> points, double limit, double& trend) {
  auto before = [](const std::pair<int, double>& p) { return p.first < 0; };
  auto after = [](const std::pair<int, double>& p) { return p.first > 0; };
  for (int dropped = 0;; ++dropped) {
    // Tested anew in each round, since dropping a point may have emptied one side, and a trend
    // with neighbours on one side only would be an extrapolation.
    std::array<double, 3> k{};
    if (std::none_of(points.begin(), points.end(), before) || std::none_of(points.begin(), points.end(), after) ||
        !fit_parabola(points, k))
      return false;
    // Offsets are counted from frame i, so the parabola's value there, at t = 0, is its constant
    // term. A later round may still return false, so the caller may use trend only when the result
    // is true.
    trend = k[0];
    // Stopping at four points means that a drop never leaves fewer than four for a fit that needs
    // three.
    if (dropped == 2 || points.size() <= 4) return true;
    size_t worst = 0;
    double far = -1;
    for (size_t j = 0; j < points.size(); ++j)
      if (const double d = departure(points, j); d > far) far = d, worst = j;
    if (far <= limit) return true;
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(worst));
  }
}

}  // namespace

// Looks back from the newest frame for a written one and marks all written frames of its range.
// Frames already undone are passed over, so a second call takes back the write before. They stay
// in the list, but judge_frames and trend_points leave them out, and without their holes the
// report shows none for them.
void ReportCollector::undo_last_write() {
  const auto last =
      std::find_if(frames_.rbegin(), frames_.rend(), [](const ReportFrame& f) { return f.kind == "written"; });
  if (last == frames_.rend()) return;
  const int range = last->range;
  for (ReportFrame& f : frames_)
    if (f.kind == "written" && f.range == range) {
      f.kind = "undone";
      f.holes.clear();
      f.hole_pixels = 0;
    }
}

// Works on a copy, so the collected frames stay unjudged and can be judged again with other
// thresholds.
std::vector<ReportFrame> ReportCollector::frames(const ReportThresholds& t) const {
  std::vector<ReportFrame> out = frames_;
  judge_frames(out, t);
  return out;
}

void judge_frames(std::vector<ReportFrame>& frames, const ReportThresholds& t) {
  for (size_t i = 0; i < frames.size(); ++i) {
    ReportFrame& f = frames[i];
    if (f.kind == "unread" || f.kind == "undone" || f.kind == "context") continue;
    // The floor of 1% of the image keeps a tiny matte from being flagged for a change of a few
    // pixels. With 1,000,000 pixels, a coverage of 2,000 and a flicker threshold of 0.05, the area
    // is 10,000 and the limit 500, not 100.
    const double area = std::max(f.coverage, 0.01 * static_cast<double>(f.stats.pixels));
    const double limit = t.flicker * area;
    // The same limit serves twice: in leaving out stray neighbours, and below in judging the frame
    // itself.
    f.judged_flicker = robust_trend(trend_points(frames, i, t.window), limit, f.trend);
    f.flicker = f.judged_flicker && std::abs(f.coverage - f.trend) > limit;
    // Each region is measured alone: under a threshold of 8, two new holes of 5 pixels do not flag
    // the frame, though its hole_pixels is 10.
    f.hole =
        std::any_of(f.holes.begin(), f.holes.end(), [&](const HoleRegion& r) { return r.pixels >= t.hole_pixels; });
  }
}

QcCounts qc_counts(const std::vector<ReportFrame>& frames) {
  QcCounts c;
  for (const ReportFrame& f : frames) {
    // Context frames count nowhere, while undone and unread ones still count as frames.
    if (f.kind == "context") continue;
    c.frames += 1;
    // Adds one for a frame even when it has both flags, so flagged can be less than holes and
    // flicker together.
    c.flagged += f.hole || f.flicker;
    c.holes += f.hole;
    c.flicker += f.flicker;
    c.unread += f.kind == "unread";
  }
  return c;
}

std::string qc_line(const QcCounts& c) {
  return "QC: " + std::to_string(c.frames) + " frames, " + std::to_string(c.flagged) + " flagged (holes " +
         std::to_string(c.holes) + ", flicker " + std::to_string(c.flicker) + ")" +
         (c.unread > 0 ? ", " + std::to_string(c.unread) + " unread" : "");
}

// An empty result means that none of the kinds asked for was found. Order and repeats follow
// kinds, and a name other than hole or flicker is passed over without an error.
std::string failing_kinds(const QcCounts& c, const std::vector<std::string>& kinds) {
  std::string failing;
  for (const std::string& kind : kinds)
    if ((kind == "hole" && c.holes > 0) || (kind == "flicker" && c.flicker > 0))
      failing += (failing.empty() ? "" : ", ") + kind;
  return failing;
}

namespace {

Json verdict_json(const std::vector<ReportFrame>& frames) {
  const QcCounts c = qc_counts(frames);
  Json flagged = Json::array();
  for (const ReportFrame& f : frames)
    if (f.hole || f.flicker)
      flagged.push_back({{"layer", f.layer}, {"number", f.number}, {"hole", f.hole}, {"flicker", f.flicker}});
  return {{"frames", c.frames}, {"flagged", c.flagged},      {"holes", c.holes},     {"flicker", c.flicker},
          {"unread", c.unread}, {"flagged_frames", flagged}, {"summary", qc_line(c)}};
}

}  // namespace

Json frame_json(const ReportFrame& f) {
  Json calls = Json::array();
  for (const auto& [index, command] : f.calls) calls.push_back({{"index", index}, {"command", command}});
  Json frame{{"kind", f.kind}, {"range", f.range}, {"layer", f.layer}, {"number", f.number},
             {"file", f.file}, {"line", f.line},   {"step", f.step},   {"calls", calls}};
  if (!f.reason.empty()) frame["reason"] = f.reason;
  // update merges the keys into the same object, so a key added to stats_json must not repeat one
  // used here: the later value would replace the earlier.
  frame.update(stats_json(f.stats, false));
  Json holes = Json::array();
  for (const HoleRegion& r : f.holes) holes.push_back({{"pixels", r.pixels}, {"box", {r.x0, r.y0, r.x1, r.y1}}});
  // trend is null when the frame was not judged for flicker, which tells it apart from a trend of
  // 0. Boxes are x0, y0, x1, y1, the last two inclusive; the box of lone_change means nothing when
  // its pixels are 0.
  frame.update(Json{{"inverted", f.inverted},
                    {"black", f.black},
                    {"edge_softness", f.edge},
                    {"white", f.white},
                    {"coverage", f.coverage},
                    {"trend", f.judged_flicker ? Json(f.trend) : Json()},
                    {"hole_pixels", f.hole_pixels},
                    {"holes", holes},
                    {"lone_change", {{"pixels", f.lone.pixels}, {"box", {f.lone.x0, f.lone.y0, f.lone.x1, f.lone.y1}}}},
                    {"flicker", f.flicker},
                    {"hole", f.hole},
                    {"histogram", f.stats.histogram}});
  return frame;
}

Json report_json(const std::vector<ReportFrame>& frames, const ReportThresholds& t, const ReportHeading& heading) {
  Json j;
  j["title"] = heading.title;
  j["project"] = heading.project;
  j["session"] = heading.session;
  j["thresholds"] = {{"flicker", t.flicker}, {"window", t.window}, {"hole_pixels", t.hole_pixels}};
  j["verdict"] = verdict_json(frames);
  Json list = Json::array();
  for (const ReportFrame& f : frames) list.push_back(frame_json(f));
  j["frames"] = list;
  return j;
}

namespace {

// The grey views side by side, each linking to its frame's section.
std::string contact_sheet(const std::vector<ReportFrame>& frames) {
  std::string h;
  // The sheet's div is still open when this function returns; report_html closes it.
  h += "<h2>Contact sheet</h2>\n<div class=\"sheet\">\n";
  for (size_t i = 0; i < frames.size(); ++i) {
    const ReportFrame& f = frames[i];
    h += "<figure class=\"" + std::string(f.flicker || f.hole ? "marked" : "") + "\" id=\"sheet-" + std::to_string(i) +
         "\">";
    if (!f.thumbnail.empty()) {
      const std::string img =
          "<img src=\"" + f.thumbnail + "\" alt=\"grey view of frame " + std::to_string(f.number) + "\">";
      // The thumbnail leads to the full-size view it shows: the saved file, beside the report.
      h += f.file.empty() ? img : "<a href=\"" + escaped(f.file) + "\">" + img + "</a>";
    }
    // The caption names the file only for a readable frame that was not undone; the kinds unread
    // and undone are tested first, so they win over a file name.
    h += "<figcaption><a href=\"#" + frame_id(i) + "\">frame " + std::to_string(f.number) + "</a>" +
         (f.flicker ? "<span class=\"badge\">flicker</span>" : "") +
         (f.hole ? "<span class=\"badge\">hole</span>" : "") + "<span class=\"name\" title=\"" + escaped(f.file) +
         "\">" +
         escaped(std::string(f.inverted ? "inverted · " : "") + (f.kind == "unread"   ? "unread: " + f.reason
                                                                 : f.kind == "undone" ? "written, then undone"
                                                                 : f.file.empty()     ? "written into layer " + f.layer
                                                                                      : f.file)) +
         "</span></figcaption></figure>\n";
  }
  return h;
}

// A flagged hole frame's picture with each new hole's box outlined (the
// boxes widened to be seen at the picture's size).
std::string where_svg(const ReportFrame& f) {
  // The lone change is worked out for ordinary frames too, so it is drawn only when the frame is
  // flagged for flicker.
  const bool lone = f.flicker && f.lone.pixels > 0;
  if ((f.holes.empty() && !lone) || f.thumbnail.empty() || f.stats.pixels == 0) return {};
  const std::string w = std::to_string(f.width), h = std::to_string(f.height);
  // The view box is in the frame's own pixels, so the hole boxes need no scaling; the thumbnail,
  // whatever its size, is stretched over it.
  std::string svg = "<svg class=\"where\" viewBox=\"0 0 " + w + " " + h +
                    "\" role=\"img\" aria-label=\"where the new " + "holes are\"><image href=\"" + f.thumbnail +
                    "\" width=\"" + w + "\" height=\"" + h + "\" preserveAspectRatio=\"none\"/>";
  const double pad = std::max(2.0, f.width / 80.0);
  auto box = [&](const HoleRegion& r, const char* cls) {
    // The region's ends are inclusive, hence the + 1: in a frame 1920 wide the pad is 24, and a
    // hole from 100 to 109 gets x 76 and width 9 + 1 + 48 = 58.
    svg += "<rect class=\"" + std::string(cls) + "\" x=\"" + number(r.x0 - pad, 1) + "\" y=\"" + number(r.y0 - pad, 1) +
           "\" width=\"" + number(r.x1 - r.x0 + 1 + 2 * pad, 1) + "\" height=\"" +
           number(r.y1 - r.y0 + 1 + 2 * pad, 1) + "\"/>";
  };
  // Every new hole is boxed, also one too small to flag the frame.
  for (const HoleRegion& r : f.holes) box(r, "hole-box");
  // Flicker: the pixels this frame alone draws black, or alone does not.
  if (lone) box(f.lone, "flicker-box");
  return svg + "</svg>";
}

// One frame's section: its histogram, its counts and where it came from.
std::string frame_section(const ReportFrame& f, size_t i) {
  std::string h;
  const MatteStats& s = f.stats;
  h += "<section id=\"" + frame_id(i) + "\"><h3>Frame " + std::to_string(f.number) + " of layer " + escaped(f.layer) +
       (f.flicker ? " <span class=\"badge\">flicker</span>" : "") +
       (f.hole ? " <span class=\"badge\">hole</span>" : "") + "</h3><div class=\"frame\">" + histogram_svg(s) +
       "<div><table>";
  // Shares are of the frame's pixels, for the black and white rows too, though those are counted
  // in the drawn picture and not in the alpha.
  auto row = [&](const char* name, uint64_t count) {
    h += "<tr><th>" + std::string(name) + "</th><td>" + std::to_string(count) + "</td><td>" + percent(count, s.pixels) +
         "%</td></tr>";
  };
  row("pixels", s.pixels);
  row(("below the low clip (" + std::to_string(s.low) + ")").c_str(), s.below_low);
  row(("at or above the high clip (" + std::to_string(s.high) + ")").c_str(), s.at_or_above_high);
  row("fully transparent", s.transparent);
  row("fully opaque", s.opaque);
  row("soft", s.soft);
  row("drawn pure black, as saved", f.black);
  row("drawn pure white, as saved", f.white);
  row("in new holes", f.hole_pixels);
  h += "<tr><th>edge softness (the 5% to 95% band's width)</th><td>" + number(f.edge, 2) + " px</td><td></td></tr>";
  // Left out for a frame that was not judged, as its trend may be unset or come from a fit that
  // was given up.
  if (f.judged_flicker)
    h += "<tr><th>coverage, and its trend</th><td>" + number(f.coverage, 0) + "</td><td>" + number(f.trend, 0) +
         "</td></tr>";
  for (const HoleRegion& r : f.holes)
    h += "<tr><th>a new hole</th><td>" + std::to_string(r.pixels) + " px</td><td>at " + std::to_string(r.x0) + "," +
         std::to_string(r.y0) + " to " + std::to_string(r.x1) + "," + std::to_string(r.y1) + "</td></tr>";
  // The sentence is put together from parts: each wording for a kind must end so that the inverted
  // note, or the words naming the session line, can follow it.
  h += "</table><p>" +
       std::string(f.kind == "saved"    ? "Saved as <code>" + escaped(f.file) + "</code>"
                   : f.kind == "unread" ? "Not saved nor written: " + escaped(f.reason) + ". It was shown"
                   : f.kind == "undone"
                       ? "Written into the layer, then undone: the layer holds it no more. It was written"
                       : "Written into the layer") +
       std::string(f.inverted ? ", inverted (the counts drawn black and white are of the picture as inverted)" : "") +
       " by session line " + std::to_string(f.line) + " (<code>" + escaped(f.step) +
       "</code>), through the host calls:</p><ul>";
  for (const auto& [index, command] : f.calls)
    h += "<li>transcript call " + std::to_string(index) + ": <code>" + escaped(command) + "</code></li>";
  h += "</ul>" + where_svg(f) + "</div></div></section>\n";
  return h;
}

}  // namespace

namespace {

// The verdict first: the counts, then each flagged frame linking to its entry.
std::string verdict_html(const std::vector<ReportFrame>& frames) {
  const QcCounts c = qc_counts(frames);
  std::string h = "<section class=\"verdict " + std::string(c.flagged > 0 ? "flagged" : "clean") +
                  "\"><p class=\"qc\">" + escaped(qc_line(c)) + "</p>";
  if (c.flagged > 0) {
    h += "<ol class=\"flagged\">";
    // Walks the whole list and not a filtered one, so that i stays the index the section's id is
    // made of.
    for (size_t i = 0; i < frames.size(); ++i) {
      const ReportFrame& f = frames[i];
      if (!f.hole && !f.flicker) continue;
      h += "<li><a href=\"#" + frame_id(i) + "\">frame " + std::to_string(f.number) + " of " + escaped(f.layer) +
           "</a>" + (f.hole ? " <span class=\"badge\">hole</span>" : "") +
           (f.flicker ? " <span class=\"badge\">flicker</span>" : "") + "</li>";
    }
    h += "</ol>";
  }
  return h + "</section>\n";
}

// The thresholds are filled in from t, but the two neighbours left out, the 1% floor and the
// wording of the tests are fixed text: a change to robust_trend, judge_frames or new_holes has to
// be repeated here.
std::string rules_html(const ReportThresholds& t) {
  return "<p class=\"rules\">The counts are of each image's own alpha, for the clips the panel showed when it was "
         "saved "
         "or written; <b>black</b> and <b>white</b> are what the plug-in drew in the picture saved or written, "
         "inverted "
         "or not: the clipped pixels as the user sees them. A frame has a <b>hole</b> when a clear region (drawn "
         "black; white in a "
         "view saved inverted) that the shape encloses (not joined through clear pixels to the image's border) of at "
         "least " +
         std::to_string(t.hole_pixels) +
         " pixel(s) is new in it: most of its pixels are clear in neither the frame before nor the frame after. A "
         "frame "
         "<b>flickers</b> when its coverage (its alpha summed, in pixels) departs from the trend of the frames up to " +
         std::to_string(t.window) +
         " away (a parabola through their coverages, the most outlying two left out when they depart too) by more "
         "than " +
         number(t.flicker * 100, 1) +
         "% of the matte's area (at least 1% of the image). Only frames of one save or one write are neighbours; a "
         "frame "
         "without one on each side is not judged.</p>\n";
}

}  // namespace

std::string report_html(const std::vector<ReportFrame>& frames, const ReportThresholds& t,
                        const ReportHeading& heading) {
  // The styles go in unescaped: HTML does not decode entities inside a style element, so escaping
  // would spoil any quote or child selector in them.
  std::string h = "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + escaped(heading.title) +
                  "</title>\n<style>\n" + std::string(kReportStyles) + "</style></head><body>\n";
  h += "<h1>" + escaped(heading.title) + "</h1>\n" + verdict_html(frames) + "<p>Project <code>" +
       escaped(heading.project) + "</code>, session <code>" + escaped(heading.session) + "</code>.</p>\n";
  h += rules_html(t);
  h += contact_sheet(frames);
  // This first closes the div that contact_sheet left open, so the two calls must stay in this
  // order.
  h += "</div>\n<h2>Over the range</h2>\n<p class=\"legend\">Each curve scaled to its own data; flagged frames "
       "marked in red, each linking to its entry.</p>\n" +
       plots_html(frames) + "\n<h2>Frames</h2>\n";
  // Passes the same index the links above were made from, so that each finds its section.
  for (size_t i = 0; i < frames.size(); ++i) h += frame_section(frames[i], i);
  return h + "</body></html>\n";
}

}  // namespace hostsim
