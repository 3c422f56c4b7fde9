/*
 * Splits a frame range into chunks by plain arithmetic, and turns one chunk's results into JSON
 * and back. The writer and the reader must agree on key names and array order, so a change to one
 * needs the same change in the other.
 */
#include "hostsim/report/report_shard.h"

#include <algorithm>

namespace hostsim {

namespace {

using Json = nlohmann::ordered_json;

// What a shard file says first, so that another file is told apart; the
// number goes up when the checks or the frames' fields change, so that
// shards of another version are refused.
constexpr const char* kShardFormat = "mattelens report shard 2";

}  // namespace

int32_t chunk_count(int32_t first, int32_t last, int32_t size) {
  if (size <= 0 || last < first) return 0;
  // Division rounds down, so the 1 added counts the chunk that holds last: frames 10 to 25 by 8
  // give 15 / 8 + 1 = 2. The subtraction is done in 64 bits because the span may not fit in 32.
  return static_cast<int32_t>((int64_t{last} - first) / size + 1);
}

std::optional<std::pair<int32_t, int32_t>> chunk_frames(int32_t first, int32_t last, int32_t size, int32_t index) {
  if (index < 0 || index >= chunk_count(first, last, size)) return std::nullopt;
  const int64_t from = int64_t{first} + int64_t{index} * size;
  // The last chunk is cut at last: for 1 to 10 by 4, index 2 starts at 9 and ends at 10, not 12.
  return std::make_pair(static_cast<int32_t>(from), static_cast<int32_t>(std::min<int64_t>(last, from + size - 1)));
}

Json shard_json(const ReportShard& shard) {
  const ShardInfo& i = shard.info;
  Json frames = Json::array();
  for (const ReportFrame& f : shard.frames) frames.push_back(frame_fields_json(f, kInShard));
  return Json{{"format", kShardFormat},
              {"project", shard.project},
              {"whole", {i.whole_first, i.whole_last}},
              {"chunk", {{"size", i.chunk_size}, {"index", i.chunk_index}, {"frames", {i.first, i.last}}}},
              {"thresholds", thresholds_json(shard.thresholds)},
              {"frames", frames}};
}

std::optional<ReportShard> shard_from_json(const nlohmann::json& j, std::string& why) {
  if (!j.is_object() || j.value("format", std::string()) != kShardFormat) {
    why = std::string("it is not a report shard (its \"format\" is not \"") + kShardFormat + "\")";
    return std::nullopt;
  }
  // A missing key, a short array or a wrong type throws in here, and the half-filled shard is
  // dropped.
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
    s.thresholds = thresholds_from_json(j.at("thresholds"));
    for (const nlohmann::json& f : j.at("frames")) s.frames.push_back(frame_from_fields(f));
    return s;
  } catch (const nlohmann::json::exception& e) {
    why = e.what();
    return std::nullopt;
  }
}

}  // namespace hostsim
