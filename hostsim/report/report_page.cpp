#include "hostsim/report/report_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hostsim/report/html_text.h"
#include "hostsim/report/report_styles.h"

namespace hostsim {

namespace {

std::string escaped(const std::string& text) { return html_escaped(text); }

std::string number(double v, int decimals = 1) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string percent(uint64_t count, uint64_t of) {
  return of == 0 ? "0" : number(100.0 * static_cast<double>(count) / static_cast<double>(of), 2);
}

std::string frame_id(size_t i) { return "frame-" + std::to_string(i); }

bool unread(const ReportFrame& f) { return f.kind == FrameKind::kUnread; }

// The badges of the checks that flag a frame, each with a space before it.
std::string badges(const ReportFrame& f) {
  std::string h;
  for (const CheckRow& row : check_rows())
    if (f.flagged(row.check)) h += std::string(" <span class=\"badge ") + row.name + "\">" + row.name + "</span>";
  return h;
}

// The checks' own colours: their badges, and their outlines in the frames'
// pictures, dashed for the checks of the range.
std::string check_styles() {
  std::string css;
  for (const CheckRow& row : check_rows()) {
    css += std::string(".badge.") + row.name + "{background:" + row.colour + "}";
    css += std::string(".where rect.") + row.name + "-box{stroke:" + row.colour +
           (row.stage == CheckStage::kRange ? ";stroke-dasharray:6 3" : "") + "}\n";
  }
  return css;
}

// The histogram with its two clip marks: bars on a square-root scale of the
// largest soft value, so that the soft values show; the empty and full bars,
// often far larger, run off the top.
std::string histogram_svg(const MatteStats& s) {
  const double w = 512, h = 120;
  uint64_t top = *std::max_element(s.histogram.begin() + 1, s.histogram.end() - 1);
  if (top == 0) top = std::max<uint64_t>({1, s.histogram[0], s.histogram[255]});
  std::string svg = "<svg class=\"histogram\" viewBox=\"0 0 " + number(w, 0) + " " + number(h + 16, 0) +
                    "\" role=\"img\" aria-label=\"histogram of the alpha values, clips at " + std::to_string(s.low) +
                    " and " + std::to_string(s.high) + "\"><rect width=\"512\" height=\"120\" class=\"plate\"/>";
  // The bars as one outline of steps, in whole units: a thousand frames' histograms stay small.
  std::string bars = "<path class=\"bars\" d=\"M0 120";
  for (int v = 0; v < 256; ++v) {
    const double bar =
        std::min(h, h * std::sqrt(static_cast<double>(s.histogram[static_cast<size_t>(v)]) / static_cast<double>(top)));
    bars += "V" + number(h - bar, 0) + "H" + std::to_string(2 * v + 2);
  }
  svg += bars + "V120Z\"/>";
  for (const auto& [value, name] : {std::pair<int, const char*>{s.low, "low"}, {s.high, "high"}}) {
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
  double (*value)(const ReportFrame&);
};

double share(uint64_t count, const MatteStats& s) {
  return s.pixels == 0 ? 0.0 : 100.0 * static_cast<double>(count) / static_cast<double>(s.pixels);
}

const Curve kCurves[] = {
    {"coverage (mean alpha)", "%",
     [](const ReportFrame& f) {
       return f.stats.pixels == 0 ? 0.0 : 100.0 * f.coverage / static_cast<double>(f.stats.pixels);
     }},
    {"opaque (alpha 255)", "%", [](const ReportFrame& f) { return share(f.stats.opaque, f.stats); }},
    {"soft (alpha 1 to 254)", "%", [](const ReportFrame& f) { return share(f.stats.soft, f.stats); }},
    {"edge softness (soft band width)", " px", [](const ReportFrame& f) { return f.edge; }},
};

// The axis of a curve: its data's low and high, widened a little, never flat.
std::pair<double, double> axis_of(const std::vector<ReportFrame>& frames, const Curve& c) {
  double low = 1e300, high = -1e300;
  for (const ReportFrame& f : frames)
    if (!unread(f)) low = std::min(low, c.value(f)), high = std::max(high, c.value(f));
  if (low > high) return {0, 1};
  const double pad = std::max((high - low) * 0.1, std::max(std::abs(high) * 0.005, 1e-3));
  return {low - pad, high + pad};
}

// A flagged frame's mark on a curve, linking to its entry.
std::string marked_line(const ReportFrame& f, size_t i, const std::string& x, double top, double bottom) {
  std::string names;
  for (const CheckRow& row : check_rows())
    if (f.flagged(row.check)) names += std::string(": ") + row.name;
  return "<a href=\"#" + frame_id(i) + "\"><line class=\"marked\" x1=\"" + x + "\" y1=\"" + number(top, 0) +
         "\" x2=\"" + x + "\" y2=\"" + number(bottom, 0) + "\"><title>frame " + std::to_string(f.number) + names +
         "</title></line></a>";
}

// A curve over the frames, scaled to its data; flagged frames marked, frame
// numbers on at most a dozen ticks, so that 500 frames stay legible.
std::string plot_svg(const std::vector<ReportFrame>& frames, const Curve& c) {
  const double w = 460, h = 180, left = 58, bottom = 24, top = 22;
  const size_t n = frames.size();
  auto x_of = [&](size_t i) {
    return left + (n <= 1 ? (w - left) / 2 : (w - left - 8) * static_cast<double>(i) / static_cast<double>(n - 1));
  };
  const std::pair<double, double> axis = axis_of(frames, c);
  const double low = axis.first, high = axis.second;
  auto y_of = [&](double v) { return top + (h - top - bottom) * (1.0 - (v - low) / (high - low)); };
  std::string svg = "<svg class=\"plot\" viewBox=\"0 0 460 180\" role=\"img\" aria-label=\"" + std::string(c.name) +
                    " over the frames\"><text x=\"" + number(left, 0) + "\" y=\"14\" class=\"title\">" + c.name +
                    "</text>";
  for (int k = 0; k <= 2; ++k) {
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
    if (unread(frames[i])) continue;
    const bool joined = i > 0 && frames[i].range == frames[i - 1].range && !unread(frames[i - 1]);
    d += (joined ? "L" : "M") + number(x_of(i), 1) + " " + number(y_of(c.value(frames[i])), 1);
  }
  svg += "<path class=\"curve\" d=\"" + d + "\"/>";
  const size_t every = std::max<size_t>(1, (n + 11) / 12);
  for (size_t i = 0; i < n; ++i) {
    const std::string x = number(x_of(i), 1);
    if (frames[i].flagged()) svg += marked_line(frames[i], i, x, top, h - bottom);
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

// What became of a frame, in the contact sheet's caption.
std::string caption_of(const ReportFrame& f) {
  const std::string what = f.kind == FrameKind::kUnread   ? "unread: " + f.reason
                           : f.kind == FrameKind::kUndone ? "written, then undone"
                           : f.file.empty()               ? "written into layer " + f.layer
                                                          : f.file;
  return std::string(f.inverted ? "inverted · " : "") + what;
}

// The grey views side by side, each linking to its frame's section.
std::string contact_sheet(const std::vector<ReportFrame>& frames) {
  std::string h;
  h += "<h2>Contact sheet</h2>\n<div class=\"sheet\">\n";
  for (size_t i = 0; i < frames.size(); ++i) {
    const ReportFrame& f = frames[i];
    h += "<figure class=\"" + std::string(f.flagged() ? "marked" : "") + "\" id=\"sheet-" + std::to_string(i) + "\">";
    if (const std::string source = picture_source(f.thumbnail); !source.empty()) {
      const std::string img =
          "<img src=\"" + source + "\" alt=\"grey view of frame " + std::to_string(f.number) + "\">";
      // The thumbnail leads to the full-size view it shows: the saved file, beside the report.
      h += f.file.empty() ? img : "<a href=\"" + escaped(file_link(f.file)) + "\">" + img + "</a>";
    }
    h += "<figcaption><a href=\"#" + frame_id(i) + "\">frame " + std::to_string(f.number) + "</a>" + badges(f) +
         "<span class=\"name\" title=\"" + escaped(f.file) + "\">" + escaped(caption_of(f)) +
         "</span></figcaption></figure>\n";
  }
  return h;
}

// A flagged frame's picture with what each check that flags it found
// outlined (the boxes widened to be seen at the picture's size).
std::string where_svg(const ReportFrame& f) {
  const std::string source = picture_source(f.thumbnail);
  if (!f.flagged() || source.empty() || f.stats.pixels == 0) return {};
  std::string boxes;
  const double pad = std::max(2.0, f.width / 80.0);
  for (const CheckRow& row : check_rows()) {
    if (!f.flagged(row.check)) continue;
    for (const MatteRegion& r : row.where(f))
      boxes += "<rect class=\"" + std::string(row.name) + "-box\" x=\"" + number(r.x0 - pad, 1) + "\" y=\"" +
               number(r.y0 - pad, 1) + "\" width=\"" + number(r.x1 - r.x0 + 1 + 2 * pad, 1) + "\" height=\"" +
               number(r.y1 - r.y0 + 1 + 2 * pad, 1) + "\"><title>" + row.name + "</title></rect>";
  }
  if (boxes.empty()) return {};
  const std::string w = std::to_string(f.width), h = std::to_string(f.height);
  return "<svg class=\"where\" viewBox=\"0 0 " + w + " " + h +
         "\" role=\"img\" aria-label=\"where the frame's faults are\"><image href=\"" + source + "\" width=\"" + w +
         "\" height=\"" + h + "\" preserveAspectRatio=\"none\"/>" + boxes + "</svg>";
}

// The counts of a frame's section, and what its checks found.
std::string counts_table(const ReportFrame& f) {
  const MatteStats& s = f.stats;
  std::string h = "<table>";
  auto row = [&](const std::string& name, uint64_t count) {
    h += "<tr><th>" + name + "</th><td>" + std::to_string(count) + "</td><td>" + percent(count, s.pixels) +
         "%</td></tr>";
  };
  row("pixels", s.pixels);
  row("below the low clip (" + std::to_string(s.low) + ")", s.below_low);
  row("at or above the high clip (" + std::to_string(s.high) + ")", s.at_or_above_high);
  row("fully transparent", s.transparent);
  row("fully opaque", s.opaque);
  row("soft", s.soft);
  row("drawn pure black, as saved", f.black);
  row("drawn pure white, as saved", f.white);
  for (const CheckRow& check : check_rows())
    if (check.regions != nullptr) row(std::string("in new ") + check.counted, region_pixels(check, f));
  h += "<tr><th>edge softness (the 5% to 95% band's width)</th><td>" + number(f.edge, 2) + " px</td><td></td></tr>";
  if (f.departure.judged)
    h += "<tr><th>coverage, and what its neighbours give</th><td>" + number(f.coverage, 0) + "</td><td>" +
         number(f.departure.expected, 0) + "</td></tr>";
  for (const CheckRow& check : check_rows())
    if (check.regions != nullptr)
      for (const MatteRegion& r : f.*check.regions)
        h += std::string("<tr><th>a new ") + check.name + "</th><td>" + std::to_string(r.pixels) + " px</td><td>at " +
             std::to_string(r.x0) + "," + std::to_string(r.y0) + " to " + std::to_string(r.x1) + "," +
             std::to_string(r.y1) + "</td></tr>";
  return h + "</table>";
}

// Where a frame came from: the file or the layer, the session line and the calls.
std::string origin_html(const ReportFrame& f) {
  std::string h =
      "<p>" +
      std::string(f.kind == FrameKind::kSaved    ? "Saved as <code>" + escaped(f.file) + "</code>"
                  : f.kind == FrameKind::kUnread ? "Not saved nor written: " + escaped(f.reason) + ". It was shown"
                  : f.kind == FrameKind::kUndone
                      ? "Written into the layer, then undone: the layer holds it no more. It was written"
                      : "Written into the layer") +
      std::string(f.inverted ? ", inverted (the counts drawn black and white are of the picture as inverted)" : "") +
      " by session line " + std::to_string(f.line) + " (<code>" + escaped(f.step) +
      "</code>), through the host calls:</p><ul>";
  for (const auto& [index, command] : f.calls)
    h += "<li>transcript call " + std::to_string(index) + ": <code>" + escaped(command) + "</code></li>";
  return h + "</ul>";
}

// One frame's section: its histogram, its counts and where it came from.
std::string frame_section(const ReportFrame& f, size_t i) {
  return "<section id=\"" + frame_id(i) + "\"><h3>Frame " + std::to_string(f.number) + " of layer " + escaped(f.layer) +
         badges(f) + "</h3><div class=\"frame\">" + histogram_svg(f.stats) + "<div>" + counts_table(f) +
         origin_html(f) + where_svg(f) + "</div></div></section>\n";
}

// The verdict first: the counts, then each flagged frame linking to its entry.
std::string verdict_html(const std::vector<ReportFrame>& frames) {
  const QcCounts c = qc_counts(frames);
  std::string h = "<section class=\"verdict " + std::string(c.flagged > 0 ? "flagged" : "clean") +
                  "\"><p class=\"qc\">" + escaped(qc_line(c)) + "</p>";
  if (c.flagged > 0) {
    h += "<ol class=\"flagged\">";
    for (size_t i = 0; i < frames.size(); ++i)
      if (frames[i].flagged())
        h += "<li><a href=\"#" + frame_id(i) + "\">frame " + std::to_string(frames[i].number) + " of " +
             escaped(frames[i].layer) + "</a>" + badges(frames[i]) + "</li>";
    h += "</ol>";
  }
  return h + "</section>\n";
}

std::string rules_html(const ReportThresholds& t) {
  std::string h =
      "<div class=\"rules\"><p>The counts are of each image's own alpha, for the clips the panel showed when it was "
      "saved or written; <b>black</b> and <b>white</b> are what the plug-in drew in the picture saved or written, "
      "inverted or not: the clipped pixels as the user sees them. The checks judge the alpha itself, so that the "
      "clips and the inversion never change a verdict. Only frames of one save or one write are neighbours; a frame "
      "without one on each side is not judged.</p><ul>";
  for (const CheckRow& row : check_rows()) h += "<li>" + row.rule(t) + "</li>";
  return h + "</ul></div>\n";
}

}  // namespace

std::string report_html(const std::vector<ReportFrame>& frames, const ReportThresholds& t,
                        const ReportHeading& heading) {
  std::string h = "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + escaped(heading.title) +
                  "</title>\n<style>\n" + std::string(kReportStyles) + check_styles() + "</style></head><body>\n";
  h += "<h1>" + escaped(heading.title) + "</h1>\n" + verdict_html(frames) + "<p>Project <code>" +
       escaped(heading.project) + "</code>, session <code>" + escaped(heading.session) + "</code>.</p>\n";
  h += rules_html(t);
  h += contact_sheet(frames);
  h += "</div>\n<h2>Over the range</h2>\n<p class=\"legend\">Each curve scaled to its own data; flagged frames "
       "marked in red, each linking to its entry.</p>\n" +
       plots_html(frames) + "\n<h2>Frames</h2>\n";
  for (size_t i = 0; i < frames.size(); ++i) h += frame_section(frames[i], i);
  return h + "</body></html>\n";
}

}  // namespace hostsim
