#include "hostsim/report/report_frame.h"

#include <algorithm>
#include <array>
#include <functional>

#include "hostsim/report/qc_files.h"
#include "hostsim/report/report_checks.h"

namespace hostsim {

// A region as the report's JSON holds it: {"pixels": n, "box": [x0, y0, x1, y1], "coverage": c}.
void to_json(nlohmann::ordered_json& j, const MatteRegion& r) {
  j = {{"pixels", r.pixels}, {"box", {r.x0, r.y0, r.x1, r.y1}}, {"coverage", r.coverage}};
}
void from_json(const nlohmann::json& j, MatteRegion& r) {
  const nlohmann::json& box = j.at("box");
  r = {j.at("pixels").get<uint64_t>(), box.at(0).get<int32_t>(), box.at(1).get<int32_t>(),
       box.at(2).get<int32_t>(),       box.at(3).get<int32_t>(), j.value("coverage", 0.0)};
}

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(RegionRules, solid, speck_floor, grain, speck_share, motion)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(DepartureRules, share, typical, window)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ReportThresholds, regions, departures, empty)

namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<const char*, 5> kKindNames{"saved", "written", "undone", "unread", "context"};

// One field of the frame: its name, where it goes, its value as JSON and how
// it is read back (none for a figure made from the others).
struct FrameField {
  std::string name;
  unsigned use;
  std::function<Json(const ReportFrame&)> get;
  std::function<void(ReportFrame&, const nlohmann::json&)> set;
  bool optional = false;  // left out while empty, and may be missing
};

constexpr unsigned kKept = kInJson | kInShard;
constexpr unsigned kListed = kInJson | kInCsv | kInShard;

// A field that is a member as it stands; at gives the member of a frame.
template <typename At>
FrameField member(std::string name, unsigned use, At at) {
  return {std::move(name), use, [at](const ReportFrame& f) { return Json(at(f)); },
          [at](ReportFrame& f, const nlohmann::json& j) { j.get_to(at(f)); }};
}

// A member of the frame, or of its stats, as it stands.
template <auto Member>
FrameField field(const char* name, unsigned use) {
  return member(
      name, use, [](auto& f) -> auto& { return f.*Member; });
}

template <auto Member>
FrameField stat(const char* name, unsigned use) {
  return member(
      name, use, [](auto& f) -> auto& { return f.stats.*Member; });
}

FrameField kind_field() {
  return {"kind", kListed, [](const ReportFrame& f) { return Json(frame_kind_name(f.kind)); },
          [](ReportFrame& f, const nlohmann::json& j) {
            const auto kind = frame_kind_named(j.get<std::string>());
            if (!kind) throw nlohmann::json::other_error::create(501, "a frame's kind is " + j.dump(), &j);
            f.kind = *kind;
          }};
}

FrameField calls_field() {
  return {"calls", kKept,
          [](const ReportFrame& f) {
            Json calls = Json::array();
            for (const auto& [index, command] : f.calls) calls.push_back({{"index", index}, {"command", command}});
            return calls;
          },
          [](ReportFrame& f, const nlohmann::json& j) {
            for (const nlohmann::json& c : j)
              f.calls.emplace_back(c.at("index").get<size_t>(), c.at("command").get<std::string>());
          }};
}

// Where the frame came from, in the CSV's order.
std::vector<FrameField> origin_fields() {
  FrameField reason = field<&ReportFrame::reason>("reason", kKept);
  reason.optional = true;
  return {field<&ReportFrame::layer>("layer", kListed),
          field<&ReportFrame::number>("number", kListed),
          kind_field(),
          field<&ReportFrame::file>("file", kListed),
          reason,
          field<&ReportFrame::range>("range", kKept),
          field<&ReportFrame::line>("line", kKept),
          field<&ReportFrame::step>("step", kKept),
          calls_field()};
}

// The frame's numbers, in the CSV's order.
std::vector<FrameField> numbers_fields() {
  return {stat<&MatteStats::pixels>("pixels", kListed),
          stat<&MatteStats::low>("low", kListed),
          stat<&MatteStats::high>("high", kListed),
          stat<&MatteStats::below_low>("below_low", kKept),
          stat<&MatteStats::at_or_above_high>("at_or_above_high", kKept),
          field<&ReportFrame::black>("black", kListed),
          field<&ReportFrame::white>("white", kListed),
          stat<&MatteStats::transparent>("transparent", kListed),
          stat<&MatteStats::opaque>("opaque", kListed),
          stat<&MatteStats::soft>("soft", kListed),
          field<&ReportFrame::inverted>("inverted", kKept),
          field<&ReportFrame::edge>("edge_softness", kKept),
          field<&ReportFrame::coverage>("coverage", kListed),
          // The nearer neighbour's coverage, under the name the files have always
          // given it; judged again over the range when chunks are merged.
          {"trend", kInJson | kInCsv,
           [](const ReportFrame& f) { return f.departure.judged ? Json(f.departure.expected) : Json(); }, nullptr},
          field<&ReportFrame::width>("width", kKept),
          field<&ReportFrame::height>("height", kKept)};
}

// The checks' fields, from their table: the regions each keeps and their
// pixels, then a flag a check.
void add_check_fields(std::vector<FrameField>& fields) {
  for (const CheckRow& row : check_rows()) {
    if (row.regions == nullptr) continue;
    const auto regions = row.regions;
    fields.push_back(member(
        row.counted, kKept, [regions](auto& f) -> auto& { return f.*regions; }));
    fields.push_back({std::string(row.name) + "_pixels", kInJson | kInCsv,
                      [&row](const ReportFrame& f) { return Json(region_pixels(row, f)); }, nullptr});
  }
  fields.push_back(field<&ReportFrame::lone>("lone_change", kKept));
  for (const CheckRow& row : check_rows()) {
    const auto at = static_cast<size_t>(row.check);
    fields.push_back(member(
        row.name, kListed, [at](auto& f) -> auto& { return f.flags[at]; }));
  }
}

const std::vector<FrameField>& frame_fields() {
  static const std::vector<FrameField> fields = [] {
    std::vector<FrameField> all = origin_fields();
    for (FrameField& f : numbers_fields()) all.push_back(std::move(f));
    add_check_fields(all);
    all.push_back(stat<&MatteStats::histogram>("histogram", kKept));
    all.push_back(member(
        "thumbnail", kInShard, [](auto& f) -> auto& { return f.thumbnail; }));
    return all;
  }();
  return fields;
}

// A CSV cell of a field's value: text quoted when it must be, flags as 0 or
// 1, figures with one decimal, nothing for a value the frame has not.
std::string csv_cell(const Json& v) {
  if (v.is_string()) return csv_field(v.get<std::string>());
  if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
  if (v.is_null()) return "";
  if (v.is_number_float()) return decimal(v.get<double>());
  return v.dump();
}

}  // namespace

const char* frame_kind_name(FrameKind kind) { return kKindNames[static_cast<size_t>(kind)]; }

std::optional<FrameKind> frame_kind_named(std::string_view name) {
  const auto at = std::find(kKindNames.begin(), kKindNames.end(), name);
  if (at == kKindNames.end()) return std::nullopt;
  return static_cast<FrameKind>(at - kKindNames.begin());
}

bool ReportFrame::flagged() const {
  return std::any_of(flags.begin(), flags.end(), [](bool f) { return f; });
}

Json frame_fields_json(const ReportFrame& frame, unsigned use) {
  Json j = Json::object();
  for (const FrameField& field : frame_fields()) {
    if (!(field.use & use)) continue;
    Json value = field.get(frame);
    if (field.optional && value.is_string() && value.get<std::string>().empty()) continue;
    j[field.name] = std::move(value);
  }
  return j;
}

ReportFrame frame_from_fields(const nlohmann::json& j) {
  ReportFrame f;
  for (const FrameField& field : frame_fields()) {
    if (!(field.use & kInShard) || !field.set) continue;
    if (field.optional && !j.contains(field.name)) continue;
    field.set(f, j.at(field.name));
  }
  return f;
}

std::string frames_csv(const std::vector<ReportFrame>& frames) {
  std::string out;
  // A line of cells, one a CSV field of the frame (the names for the header).
  auto line = [&out](auto cell) {
    bool first = true;
    for (const FrameField& field : frame_fields()) {
      if (!(field.use & kInCsv)) continue;
      if (!first) out += ',';
      out += cell(field);
      first = false;
    }
    out += '\n';
  };
  line([](const FrameField& field) { return field.name; });
  for (const ReportFrame& f : frames) line([&f](const FrameField& field) { return csv_cell(field.get(f)); });
  return out;
}

Json thresholds_json(const ReportThresholds& thresholds) { return Json(nlohmann::json(thresholds)); }

ReportThresholds thresholds_from_json(const nlohmann::json& json) { return json.get<ReportThresholds>(); }

}  // namespace hostsim
