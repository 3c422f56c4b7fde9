#include "hostsim/engine/report_watch.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "hostsim/base/cp1252.h"
#include "hostsim/files/file_io.h"
#include "hostsim/report/qc_files.h"

namespace fs = std::filesystem;

namespace hostsim {

namespace {

// The last calls of the step, back to and with the one that made an image
// current: their transcript indices and commands.
std::vector<std::pair<size_t, std::string>> recent_commands(const SimHost& host, size_t calls_before) {
  std::vector<std::pair<size_t, std::string>> out;
  const std::vector<Call>& calls = host.calls();
  for (size_t i = calls.size(); i-- > 0;) {
    if (calls[i].op != "host_command" || calls[i].texts.empty()) continue;
    out.emplace_back(calls_before + i, utf8_from_cp1252(calls[i].texts[0]));
    if (out.size() > 1 && calls[i].texts[0].rfind("tv_layerimage", 0) == 0) break;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// Whether the view was drawn inverted: a pixel of the most alpha drawn
// darker than one of the least. A matte of one alpha tells nothing: not inverted.
bool drawn_inverted(const Image& source, const Image& view, const MatteStats& s, const ChannelOrder& order) {
  int lo = 0, hi = 255;
  while (lo < 256 && s.histogram[static_cast<size_t>(lo)] == 0) ++lo;
  while (hi >= 0 && s.histogram[static_cast<size_t>(hi)] == 0) --hi;
  if (lo >= hi || view.pixels.size() != source.pixels.size()) return false;
  size_t at_lo = source.pixels.size(), at_hi = source.pixels.size();
  for (size_t i = 0; i < source.pixels.size() && (at_lo == source.pixels.size() || at_hi == source.pixels.size()); ++i) {
    const int a = rgba_of(source.pixels[i], order)[3];
    if (a == lo && at_lo == source.pixels.size()) at_lo = i;
    if (a == hi && at_hi == source.pixels.size()) at_hi = i;
  }
  return rgba_of(view.pixels[at_hi], order)[0] < rgba_of(view.pixels[at_lo], order)[0];
}

}  // namespace

void ReportWatch::frame(const SimHost& host, const char* kind, const std::string& file, const Image& view,
                        const ReportStep& step) {
  const Project& project = host.project();
  ReportFrame f;
  f.kind = kind;
  // Frames of one answered range are neighbours; a new answer starts another.
  f.range = static_cast<int>(host.answered_range().id);
  f.layer = utf8_name(project.layers[project.current_layer].name);
  f.number = project.current_image;
  f.file = file.empty() ? std::string() : utf8_name(fs::path(file).lexically_relative(out_).generic_string());
  f.line = step.line;
  f.step = utf8_from_cp1252(step.text);
  f.calls = recent_commands(host, step.calls_before);
  f.stats = stats_at_panel_clips(host.source(), host.panel());
  f.inverted = drawn_inverted(host.source(), view, f.stats, host.options().channel_position);
  f.thumbnail = images_.thumbnail(view, host.options().channel_position, 160);
  collector_.add(std::move(f), view, host.options().channel_position);
}

void ReportWatch::undone() { collector_.undo_last_write(); }

void ReportWatch::unread(const SimHost& host, const std::string& reason, const ReportStep& step) {
  const Project& project = host.project();
  ReportFrame f;
  f.kind = "unread";
  f.range = static_cast<int>(host.answered_range().id);
  f.layer = utf8_name(project.layers[project.current_layer].name);
  f.number = project.current_image;
  f.reason = utf8_name(reason);
  f.line = step.line;
  f.step = utf8_from_cp1252(step.text);
  f.calls = recent_commands(host, step.calls_before);
  collector_.add(std::move(f), Image{}, host.options().channel_position);
}

Problem ReportWatch::write(const std::string& project, const std::string& session, QcCounts* counts) const {
  const ReportThresholds thresholds;
  const std::vector<ReportFrame> frames = collector_.frames(thresholds);
  if (counts != nullptr) *counts = qc_counts(frames);
  // Names in the report as the transcript gives them: Unicode, whatever the file system holds.
  const ReportHeading heading{"Matte report", utf8_name(project), utf8_name(session), utf8_name(out_)};
  const std::string html = (fs::path(out_) / "report.html").string();
  if (Problem e = write_file_atomically(html, report_html(frames, thresholds, heading))) return e;
  const std::string json =
      report_json(frames, thresholds, heading).dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
      "\n";
  if (Problem e = write_file_atomically((fs::path(out_) / "report.json").string(), json)) return e;
  if (Problem e = write_file_atomically((fs::path(out_) / "report.csv").string(), report_csv(frames))) return e;
  if (!junit_) return {};
  return write_file_atomically((fs::path(out_) / "report.junit.xml").string(), junit_(frames, heading));
}

}  // namespace hostsim
