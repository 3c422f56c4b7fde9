#include "hostsim/engine/report_watch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "hostsim/base/cp1252.h"
#include "hostsim/files/file_io.h"
#include "hostsim/report/drawn_view.h"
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

// What of a frame the checks need, taken on the host's thread in one pass:
// the source's alpha and the view's grey (a saved or written view is grey),
// a byte a pixel each, so that the host can go on to the next frame.
struct FrameBytes {
  AlphaPlane alpha;
  std::vector<uint8_t> grey;
};

// The bytes, its buffers the spare ones, from whole pixels, so that the
// loop is vectorised: alpha is byte 3 of every host pixel, the top byte of
// the pixel's word on this little-endian machine, and red the byte the
// channel order gives. (In bands on the host's kept threads it was slower:
// they wait behind the run's readers and writers.)
FrameBytes frame_bytes(const Image& source, const Image& view, const ChannelOrder& order, SpareBytes& spare) {
  if (source.pixels.size() != view.pixels.size()) return FrameBytes{};
  const size_t n = view.pixels.size();
  FrameBytes b{{view.width, view.height, spare.take(n)}, spare.take(n)};
  const auto red = static_cast<unsigned>(std::countr_zero(host_pixel(order, 0xFF, 0, 0, 0)));
  const uint32_t *s = source.pixels.data(), *v = view.pixels.data();
  uint8_t *alpha = b.alpha.alpha.data(), *grey = b.grey.data();
  for (size_t i = 0; i < n; ++i) {
    alpha[i] = static_cast<uint8_t>(s[i] >> 24);
    grey[i] = static_cast<uint8_t>(v[i] >> red);
  }
  return b;
}

// The grey view at most max_width wide, nearest pixel, for its thumbnail:
// the picture is made small first, so that the thumbnail costs little.
Image small_grey(const FrameBytes& b, const ChannelOrder& order, int32_t max_width) {
  const int32_t width = b.alpha.width, height = b.alpha.height;
  if (width <= 0 || height <= 0) return Image{};
  const int32_t w = std::min(width, max_width), h = std::max(1, static_cast<int32_t>(int64_t{height} * w / width));
  Image image = make_image(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t from = static_cast<size_t>(int64_t{y} * height / h) * static_cast<size_t>(width) +
                          static_cast<size_t>(int64_t{x} * width / w);
      const uint8_t g = b.grey[from];
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          host_pixel(order, g, g, g, 255);
    }
  return image;
}

// Whether the view was drawn inverted: a pixel of the most alpha drawn
// darker than one of the least. A matte of one alpha tells nothing: not inverted.
bool drawn_inverted(const FrameBytes& b, const MatteStats& s) {
  int lo = 0, hi = 255;
  while (lo < 256 && s.histogram[static_cast<size_t>(lo)] == 0) ++lo;
  while (hi >= 0 && s.histogram[static_cast<size_t>(hi)] == 0) --hi;
  if (lo >= hi) return false;
  const std::vector<uint8_t>& alpha = b.alpha.alpha;
  const size_t n = alpha.size();
  size_t at_lo = n, at_hi = n;
  for (size_t i = 0; i < n && (at_lo == n || at_hi == n); ++i) {
    if (alpha[i] == lo && at_lo == n) at_lo = i;
    if (alpha[i] == hi && at_hi == n) at_hi = i;
  }
  return b.grey[at_hi] < b.grey[at_lo];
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
  const size_t n = source->pixels.size();
  // The level of each alpha once, not of each pixel.
  std::array<uint8_t, 256> level{};
  for (int32_t a = 0; a < 256; ++a) level[static_cast<size_t>(a)] = drawn_level(inverted ? 255 - a : a, low, high);
  FrameBytes b{{source->width, source->height, std::vector<uint8_t>(n)}, std::vector<uint8_t>(n)};
  const auto* bytes = reinterpret_cast<const uint8_t*>(source->pixels.data());
  uint8_t* alpha = b.alpha.alpha.data();
  for (size_t i = 0; i < n; ++i) {
    alpha[i] = bytes[i * 4 + 3];  // alpha is byte 3 of every host pixel
    b.grey[i] = level[alpha[i]];
  }
  f.stats = matte_stats_of_alpha(alpha, n, low, high);
  // Judged from the pixels, as the frame's own chunk judges it: a matte of one alpha tells nothing.
  f.inverted = drawn_inverted(b, f.stats);
  collector.add(std::move(f), std::move(b.alpha), b.grey);
}

}  // namespace

std::vector<uint8_t> SpareBytes::take(size_t n) {
  std::vector<uint8_t> b;
  {
    RunLock lock(mutex_);
    if (!spare_.empty()) b = std::move(spare_.back()), spare_.pop_back();
  }
  b.resize(n);
  return b;
}

void SpareBytes::give(std::vector<uint8_t> b) {
  if (b.empty()) return;
  RunLock lock(mutex_);
  if (spare_.size() < kMostSpare) spare_.push_back(std::move(b));
}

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
