/*
 * Works out which frames a chunk of a range holds, and carries a chunk's report to JSON and back.
 * shard_json adds size and thumbnail to frame_json's record of a frame; shard_from_json checks the
 * format text first, then rebuilds the frames one by one through frame_from_json. The two
 * directions share their key names, so a key changed in one must change in the other: a missing
 * one makes at() throw, and the whole shard is refused.
 */
#include "hostsim/report/report_shard.h"

#include <algorithm>

namespace hostsim {

namespace {

using Json = nlohmann::ordered_json;

// What a shard file says first, so that another file is told apart.
constexpr const char* kShardFormat = "mattelens report shard 1";

// The braces fill HoleRegion by position, the pixel count and then the four box numbers as stored,
// so this depends on the order of its members.
HoleRegion region_from_json(const nlohmann::json& j) {
  const nlohmann::json& box = j.at("box");
  return {j.at("pixels").get<uint64_t>(), box.at(0).get<int32_t>(), box.at(1).get<int32_t>(), box.at(2).get<int32_t>(),
          box.at(3).get<int32_t>()};
}

// Takes the frame's own record, where the counts stand beside its other fields. They are taken as
// stored, not counted again from the histogram.
MatteStats stats_from_json(const nlohmann::json& j) {
  MatteStats s;
  s.histogram = j.at("histogram").get<std::array<uint64_t, 256>>();
  s.pixels = j.at("pixels").get<uint64_t>();
  s.low = j.at("low").get<int32_t>();
  s.high = j.at("high").get<int32_t>();
  s.below_low = j.at("below_low").get<uint64_t>();
  s.at_or_above_high = j.at("at_or_above_high").get<uint64_t>();
  s.transparent = j.at("transparent").get<uint64_t>();
  s.opaque = j.at("opaque").get<uint64_t>();
  s.soft = j.at("soft").get<uint64_t>();
  return s;
}

// A frame back from frame_json's record and the shard's additions; throws
// the library's exception on a missing or mistyped field.
ReportFrame frame_from_json(const nlohmann::json& j) {
  // trend, judged_flicker, flicker and hole are not read back and keep their defaults: they come
  // from judging a frame beside its neighbours, which is the work of judge_frames.
  ReportFrame f;
  f.kind = j.at("kind").get<std::string>();
  // The one field that may be missing; it then reads as empty.
  f.reason = j.value("reason", std::string());
  f.range = j.at("range").get<int>();
  f.layer = j.at("layer").get<std::string>();
  f.number = j.at("number").get<int32_t>();
  f.file = j.at("file").get<std::string>();
  f.line = j.at("line").get<int>();
  f.step = j.at("step").get<std::string>();
  for (const nlohmann::json& c : j.at("calls"))
    f.calls.emplace_back(c.at("index").get<size_t>(), c.at("command").get<std::string>());
  f.stats = stats_from_json(j);
  f.inverted = j.at("inverted").get<bool>();
  f.black = j.at("black").get<uint64_t>();
  f.white = j.at("white").get<uint64_t>();
  f.edge = j.at("edge_softness").get<double>();
  f.coverage = j.at("coverage").get<double>();
  f.hole_pixels = j.at("hole_pixels").get<uint64_t>();
  for (const nlohmann::json& h : j.at("holes")) f.holes.push_back(region_from_json(h));
  f.lone = region_from_json(j.at("lone_change"));
  f.width = j.at("width").get<int32_t>();
  f.height = j.at("height").get<int32_t>();
  f.thumbnail = j.at("thumbnail").get<std::string>();
  return f;
}

}  // namespace

int32_t chunk_count(int32_t first, int32_t last, int32_t size) {
  if (size <= 0 || last < first) return 0;
  // The difference is taken in 64 bits, as it can exceed 32. Frames 1 to 10 in chunks of 4 give 9
  // / 4 + 1 = 3 chunks.
  return static_cast<int32_t>((int64_t{last} - first) / size + 1);
}

std::optional<std::pair<int32_t, int32_t>> chunk_frames(int32_t first, int32_t last, int32_t size, int32_t index) {
  if (index < 0 || index >= chunk_count(first, last, size)) return std::nullopt;
  // Frames 1 to 10 in chunks of 4, index 2: from is 1 + 2 * 4 = 9, and the end is 12 cut to 10.
  // The cut comes before the narrowing to 32 bits, which from + size - 1 might not fit.
  const int64_t from = int64_t{first} + int64_t{index} * size;
  return std::make_pair(static_cast<int32_t>(from), static_cast<int32_t>(std::min<int64_t>(last, from + size - 1)));
}

Json shard_json(const ReportShard& shard) {
  const ShardInfo& i = shard.info;
  Json frames = Json::array();
  for (const ReportFrame& f : shard.frames) {
    Json j = frame_json(f);
    j["width"] = f.width;
    j["height"] = f.height;
    j["thumbnail"] = f.thumbnail;
    frames.push_back(std::move(j));
  }
  const ReportThresholds& t = shard.thresholds;
  // A list of name and value pairs becomes an object, while a pair of plain numbers becomes an
  // array, which is why the reader takes whole and frames with at(0) and at(1).
  return Json{{"format", kShardFormat},
              {"project", shard.project},
              {"whole", {i.whole_first, i.whole_last}},
              {"chunk", {{"size", i.chunk_size}, {"index", i.chunk_index}, {"frames", {i.first, i.last}}}},
              {"thresholds", {{"flicker", t.flicker}, {"window", t.window}, {"hole_pixels", t.hole_pixels}}},
              {"frames", frames}};
}

std::optional<ReportShard> shard_from_json(const nlohmann::json& j, std::string& why) {
  if (!j.is_object() || j.value("format", std::string()) != kShardFormat) {
    why = std::string("it is not a report shard (its \"format\" is not \"") + kShardFormat + "\")";
    return std::nullopt;
  }
  // A throw anywhere in here drops the half-filled shard, so the caller gets a full one or none.
  try {
    ReportShard s;
    s.project = j.at("project").get<std::string>();
    s.info.whole_first = j.at("whole").at(0).get<int32_t>();
    s.info.whole_last = j.at("whole").at(1).get<int32_t>();
    const nlohmann::json& chunk = j.at("chunk");
    s.info.chunk_size = chunk.at("size").get<int32_t>();
    s.info.chunk_index = chunk.at("index").get<int32_t>();
    s.info.first = chunk.at("frames").at(0).get<int32_t>();
    s.info.last = chunk.at("frames").at(1).get<int32_t>();
    const nlohmann::json& t = j.at("thresholds");
    s.thresholds = {t.at("flicker").get<double>(), t.at("window").get<int>(), t.at("hole_pixels").get<uint64_t>()};
    for (const nlohmann::json& f : j.at("frames")) s.frames.push_back(frame_from_json(f));
    return s;
  } catch (const nlohmann::json::exception& e) {
    why = e.what();
    return std::nullopt;
  }
}

}  // namespace hostsim
