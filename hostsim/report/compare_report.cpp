/*
 * Turns frame comparisons that are already worked out into a summary line, an HTML page, a JSON
 * tree and CSV text. The builders only read the frames and the heading and return what they build,
 * so they can be called in any order. The page and the JSON both carry the text of compare_line,
 * and the number of flagged frames comes from changed_count throughout, so the outputs agree.
 * Frames come out in the order given, and their flags are taken as set: a missing frame counts as
 * flagged only when its changed flag is set too.
 */
#include "hostsim/report/compare_report.h"

#include <algorithm>

#include "hostsim/base/cp1252.h"
#include "hostsim/report/html_text.h"
#include "hostsim/report/qc_files.h"
#include "hostsim/report/report_styles.h"

namespace hostsim {

namespace {

using Json = nlohmann::ordered_json;

std::string escaped(const std::string& text) { return html_escaped(text); }

size_t changed_count(const std::vector<CompareFrame>& frames) {
  size_t n = 0;
  // A bool adds 1 or 0.
  for (const CompareFrame& f : frames) n += f.changed;
  return n;
}

std::string frame_row(const CompareFrame& f) {
  // The id is what the list of flagged frames in compare_html links to: the two must spell it
  // alike, as frame-12 for frame 12.
  std::string h = "<tr id=\"frame-" + std::to_string(f.number) + "\"" + (f.changed ? " class=\"changed\"" : "") +
                  "><td>" + std::to_string(f.number) + "</td><td>" + std::to_string(f.differing) + "</td><td>" +
                  std::to_string(f.max_difference) + "</td><td>" + escaped(f.problem) + "</td><td>";
  // Without a picture source the last cell stays empty, but it is still written, so that the row
  // keeps the five cells of the table's header.
  if (const std::string source = picture_source(f.thumbnail); !source.empty())
    h += "<a href=\"" + escaped(file_link(f.difference)) + "\"><img src=\"" + source + "\" alt=\"difference of frame " +
         std::to_string(f.number) + "\"></a>";
  return h + "</td></tr>\n";
}

}  // namespace

// Missing frames are a part of the changed ones, not added to them: of 10 frames with 3 changed,
// one of these missing, it gives "QC: 10 frames, 3 flagged (changed 3, missing 1)".
std::string compare_line(const std::vector<CompareFrame>& frames) {
  const size_t changed = changed_count(frames);
  const auto missing = std::count_if(frames.begin(), frames.end(), [](const CompareFrame& f) { return f.missing; });
  return "QC: " + std::to_string(frames.size()) + " frames, " + std::to_string(changed) + " flagged (changed " +
         std::to_string(changed) + ", missing " + std::to_string(missing) + ")";
}

std::string compare_html(const std::vector<CompareFrame>& frames, const CompareHeading& heading) {
  const size_t changed = changed_count(frames);
  std::string h =
      "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Matte comparison</title>\n<style>\n" +
      std::string(kReportStyles) + "</style></head><body>\n<h1>Matte comparison</h1>\n";
  // The std::string is needed: the literal and the chosen class name are both char pointers, which
  // + cannot join.
  h += "<section class=\"verdict " + std::string(changed > 0 ? "flagged" : "clean") + "\"><p class=\"qc\">" +
       escaped(compare_line(frames)) + "</p>";
  if (changed > 0) {
    h += "<ol class=\"flagged\">";
    for (const CompareFrame& f : frames)
      if (f.changed)
        h += "<li><a href=\"#frame-" + std::to_string(f.number) + "\">frame " + std::to_string(f.number) + "</a></li>";
    h += "</ol>";
  }
  h += "</section>\n<p><code>" + escaped(heading.a) + "</code> against <code>" + escaped(heading.b) +
       "</code>, frames matched by number. A frame <b>changed</b> when a pixel's channel differs by more than " +
       std::to_string(heading.threshold) +
       " (of 255), when it is in one version only (it is then <b>missing</b> too), or when it cannot be compared. The "
       "difference pictures are white "
       "where a pixel differs by more than that, grey where it differs by less, black where it is the same.</p>\n";
  h += "<table class=\"compare\"><tr><th>frame</th><th>pixels beyond</th><th>largest difference</th><th></th>"
       "<th>difference</th></tr>\n";
  for (const CompareFrame& f : frames) h += frame_row(f);
  return h + "</table></body></html>\n";
}

Json compare_json(const std::vector<CompareFrame>& frames, const CompareHeading& heading) {
  // Made an array at once, so that no frames give [] and not null.
  Json list = Json::array();
  for (const CompareFrame& f : frames)
    list.push_back({{"number", f.number},
                    // Readers of JSON get Unicode: a name that is no UTF-8 as Windows-1252.
                    {"file_a", utf8_name(f.file_a)},
                    {"file_b", utf8_name(f.file_b)},
                    {"problem", utf8_name(f.problem)},
                    {"pixels", f.pixels},
                    {"differing", f.differing},
                    {"max_difference", f.max_difference},
                    {"difference", f.difference},
                    {"changed", f.changed},
                    {"missing", f.missing}});
  // The names of the two versions are converted like the file names: by default the library throws
  // when it writes out a string that is not UTF-8.
  return {
      {"a", utf8_name(heading.a)},
      {"b", utf8_name(heading.b)},
      {"threshold", heading.threshold},
      {"verdict", {{"frames", frames.size()}, {"changed", changed_count(frames)}, {"summary", compare_line(frames)}}},
      {"frames", list}};
}

std::string compare_csv(const std::vector<CompareFrame>& frames) {
  // The columns must keep the order in which the loop writes them. The problem is free text, so it
  // goes through csv_field.
  std::string out = "number,pixels,differing,max_difference,changed,problem\n";
  for (const CompareFrame& f : frames)
    out += std::to_string(f.number) + "," + std::to_string(f.pixels) + "," + std::to_string(f.differing) + "," +
           std::to_string(f.max_difference) + "," + (f.changed ? "1" : "0") + "," + csv_field(f.problem) + "\n";
  return out;
}

}  // namespace hostsim
