// A chunk's share of a range's report: its own frames with every number the
// report keeps of them, and the frames just outside it that its first and
// last frame were checked against. Chunks of one range run apart (on the
// nodes of a cluster); their shards join into the report one run would give.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/report/matte_report.h"

namespace hostsim {

// Which frames of which range a chunk holds.
struct ShardInfo {
  int32_t whole_first = 0, whole_last = 0;  // the range the chunks make together
  int32_t chunk_size = 0, chunk_index = 0;  // chunk K holds frames first + K n to first + K n + n - 1
  int32_t first = 0, last = 0;              // this chunk's own frames
};

// The number of chunks of size frames that cover first to last.
int32_t chunk_count(int32_t first, int32_t last, int32_t size);
// Chunk index of first to last, size frames each but the last: its first
// and last frame; nullopt when index is outside them.
std::optional<std::pair<int32_t, int32_t>> chunk_frames(int32_t first, int32_t last, int32_t size, int32_t index);

// The frames a chunk reads beside its own, for the checks alone: none at
// an end of the whole range (an empty file).
struct ShardNeighbours {
  int32_t before = 0, after = 0;
  std::string before_file, after_file;
};

// What a chunk's run is told of its place in the range.
struct ShardPlan {
  ShardInfo info;
  ShardNeighbours neighbours;
  bool inverted = false;  // the views are drawn inverted, and so are the neighbours
};

struct ReportShard {
  ShardInfo info;
  std::string project;  // what the chunk read its frames from
  ReportThresholds thresholds;
  std::vector<ReportFrame> frames;  // in order, the context frames among them
};

// The shard as its file holds it: the frames as report.json has them, with
// their size and thumbnail, which the joined report's page needs.
nlohmann::ordered_json shard_json(const ReportShard& shard);
// The shard a file held; nullopt, with why set, for anything else.
std::optional<ReportShard> shard_from_json(const nlohmann::json& json, std::string& why);

}  // namespace hostsim
