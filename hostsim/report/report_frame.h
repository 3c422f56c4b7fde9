// One frame of the matte report: where it came from, its numbers and what
// the checks found in it; and the rules the checks ran with. Its fields are
// listed once, and report.json, report.csv and a chunk's shard are all
// written from that list (and a shard read back through it).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/report/coverage_departures.h"
#include "hostsim/report/matte_regions.h"
#include "hostsim/report/matte_stats.h"

namespace hostsim {

// What became of a frame: saved, written, written and then undone, not
// read (its file could not be), or read beside a chunk's own frames for the
// checks of its first and last frame alone.
enum class FrameKind { kSaved, kWritten, kUndone, kUnread, kContext };
const char* frame_kind_name(FrameKind kind);  // "saved", "written", "undone", "unread", "context"
std::optional<FrameKind> frame_kind_named(std::string_view name);

// The report's checks, in the order the report lists them; each is a row of
// the table in report_checks.h.
enum class Check { kHole, kSpeck, kFlicker, kEmpty };
constexpr size_t kCheckCount = 4;

// The rules every check ran with; chunks whose rules differ cannot be merged.
struct ReportThresholds {
  RegionRules regions;
  DepartureRules departures;
  // A departing frame with at most this share of its neighbours' matte is empty.
  double empty = 0.02;
  bool operator==(const ReportThresholds&) const = default;
};

struct ReportFrame {
  FrameKind kind = FrameKind::kSaved;
  std::string reason;  // why an unread frame could not be read
  int range = 0;       // frames of one save or one write share it: neighbours only within it
  std::string layer;   // the layer's name
  int32_t number = 0;  // the image's number in the layer
  std::string file;    // the saved file, relative to the output folder; empty for a written image
  int line = 0;        // the session line that saved or wrote it
  std::string step;    // that line's text
  std::vector<std::pair<size_t, std::string>> calls;  // transcript call indices and their commands
  MatteStats stats;                                   // of the image's own alpha, for the clips the panel showed
  uint64_t black = 0, white = 0;                      // pixels drawn pure black and pure white, as saved or written
  bool inverted = false;                              // the view drawn inverted: alpha 255 dark, 0 light
  double coverage = 0;                                // the matte's area: its alpha summed, in whole pixels
  double edge = 0;                // the soft band's width: pixels of alpha 5% to 95% over the outline's (alpha at half)
  int32_t width = 0, height = 0;  // the picture's size
  // What the checks found: the new holes and specks (against both
  // neighbours), where the frame alone departs from them, and how its
  // coverage stands against the range's.
  std::vector<MatteRegion> holes, specks;
  MatteRegion lone;
  Departure departure;
  std::array<bool, kCheckCount> flags{};  // by Check
  std::string thumbnail;                  // a data URI of the grey view, or empty

  bool flagged(Check c) const { return flags[static_cast<size_t>(c)]; }
  bool flagged() const;
};

// Where a field of the frame goes.
enum FieldUse : unsigned { kInJson = 1, kInCsv = 2, kInShard = 4 };

// The frame's fields for one use, as JSON, in the table's order.
nlohmann::ordered_json frame_fields_json(const ReportFrame& frame, unsigned use);
// The frame back from what frame_fields_json wrote for a shard; throws the
// JSON library's exception on a field missing or of the wrong type.
ReportFrame frame_from_fields(const nlohmann::json& json);
// The CSV: a header line of the fields' names, then a row a frame.
std::string frames_csv(const std::vector<ReportFrame>& frames);

// The thresholds as report.json and a shard hold them, and back (throws as above).
nlohmann::ordered_json thresholds_json(const ReportThresholds& thresholds);
ReportThresholds thresholds_from_json(const nlohmann::json& json);

}  // namespace hostsim
