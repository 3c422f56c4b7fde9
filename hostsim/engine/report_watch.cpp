#include "hostsim/engine/report_watch.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "hostsim/base/cp1252.h"
#include "hostsim/files/file_io.h"
#include "hostsim/report/frame_bytes.h"
#include "hostsim/report/report_page.h"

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

// A frame beside a chunk, read for the checks alone and drawn as the
// plug-in drew the chunk's views: its alpha (inverted when they were)
// through the panel's clips. One that cannot be read is unread, as it is
// in the chunk that saves it.
void add_neighbour(const ImageStore& images, const ReadChoice& choice, const std::string& file, int32_t number,
                   const ReportWatch::Drawing& d, bool inverted, ReportCollector& collector) {
  ReportFrame f;
  f.kind = FrameKind::kContext;
  f.range = d.range;
  f.layer = d.layer;
  f.number = number;
  Problem problem;
  const std::optional<Image> source = images.read(file, d.order, choice, nullptr, problem);
  if (!source) {
    f.kind = FrameKind::kUnread;
    f.reason = utf8_name(problem.text());
    collector.add(std::move(f), {}, {});
    return;
  }
  const int32_t low = std::max(d.clips.low, 0), high = d.clips.high >= 0 ? d.clips.high : 255;
  FrameBytes b = drawn_frame_bytes(*source, low, high, inverted);
  f.stats = matte_stats_of_alpha(b.alpha.alpha.data(), b.alpha.alpha.size(), low, high);
  // Judged from the pixels, as the frame's own chunk judges it: a matte of one alpha tells nothing.
  f.inverted = drawn_inverted(b, f.stats);
  collector.add(std::move(f), std::move(b.alpha), b.grey);
}

}  // namespace

void ReportWatch::frame(const SimHost& host, FrameKind kind, const std::string& file, const Image& view,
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
  const PanelNumbers clips = printed_numbers(host.panel());
  const ChannelOrder order = host.options().channel_position;
  auto bytes = std::make_shared<FrameBytes>(frame_bytes(host.source(), view, order, spare_));
  worker_.post([this, f = std::move(f), bytes, clips, order]() mutable {
    f.stats = matte_stats_of_alpha(bytes->alpha.alpha.data(), bytes->alpha.alpha.size(), std::max(clips.low, 0),
                                   clips.high >= 0 ? clips.high : 255);
    f.inverted = drawn_inverted(*bytes, f.stats);
    f.thumbnail = images_.thumbnail(small_grey(*bytes, order, 160), order, 160);
    drawing_ = Drawing{f.range, f.layer, clips, order};
    // The frame before a chunk goes before its first frame, as it would in one run.
    if (collector_.empty() && shard_ && !shard_->neighbours.before_file.empty())
      add_neighbour(images_, choice_, shard_->neighbours.before_file, shard_->neighbours.before, *drawing_,
                    shard_->inverted, collector_);
    spare_.give(collector_.add(std::move(f), std::move(bytes->alpha), bytes->grey).alpha);
    spare_.give(std::move(bytes->grey));
  });
}

void ReportWatch::undone() {
  worker_.post([this] { collector_.undo_last_write(); });
}

void ReportWatch::unread(const SimHost& host, const std::string& reason, const ReportStep& step) {
  const Project& project = host.project();
  ReportFrame f;
  f.kind = FrameKind::kUnread;
  f.range = static_cast<int>(host.answered_range().id);
  f.layer = utf8_name(project.layers[project.current_layer].name);
  f.number = project.current_image;
  f.reason = utf8_name(reason);
  f.line = step.line;
  f.step = utf8_from_cp1252(step.text);
  f.calls = recent_commands(host, step.calls_before);
  worker_.post([this, f = std::move(f)]() mutable { collector_.add(std::move(f), {}, {}); });
}

Problem ReportWatch::write(const std::string& project, const std::string& session, QcCounts* counts) {
  if (shard_) {
    worker_.post([this] {
      if (drawing_ && !shard_->neighbours.after_file.empty())
        add_neighbour(images_, choice_, shard_->neighbours.after_file, shard_->neighbours.after, *drawing_,
                      shard_->inverted, collector_);
    });
  }
  worker_.drain();
  const ReportThresholds& thresholds = collector_.thresholds();
  const std::vector<ReportFrame> frames = collector_.frames();
  if (counts != nullptr) *counts = qc_counts(frames);
  if (shard_) {
    const ReportShard shard{shard_->info, utf8_name(project), thresholds, frames};
    return write_file_atomically(main_file(), json_text(shard_json(shard)));
  }
  // Names in the report as the transcript gives them: Unicode, whatever the file system holds.
  const ReportHeading heading{"Matte report", utf8_name(project), utf8_name(session), utf8_name(out_)};
  return write_report_files(out_, frames, thresholds, heading, junit_);
}

std::string ReportWatch::main_file() const {
  return (fs::path(out_) / (shard_ ? "shard.json" : "report.html")).string();
}

std::string json_text(const nlohmann::ordered_json& json) {
  return json.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

Problem write_report_files(const std::string& out, const std::vector<ReportFrame>& frames,
                           const ReportThresholds& thresholds, const ReportHeading& heading,
                           const ReportWatch::JunitWriter& junit) {
  const fs::path dir(out);
  if (Problem e = write_file_atomically((dir / "report.html").string(), report_html(frames, thresholds, heading)))
    return e;
  if (Problem e =
          write_file_atomically((dir / "report.json").string(), json_text(report_json(frames, thresholds, heading))))
    return e;
  if (Problem e = write_file_atomically((dir / "report.csv").string(), frames_csv(frames))) return e;
  if (!junit) return {};
  return write_file_atomically((dir / "report.junit.xml").string(), junit(frames, heading));
}

}  // namespace hostsim
