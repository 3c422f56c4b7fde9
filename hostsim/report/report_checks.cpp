/*
 * Keeps the matte checks in one constant table and answers lookups, word lists and sums from it. A
 * row's find stores what it sees in the ReportFrame; fires then reads that and the frame's
 * departure, so both must be in place before it is asked. The failure and rule words are built
 * from the same frame and thresholds the checks use, so that their numbers follow the settings.
 * The table lives for the whole run, and so do the references and pointers to its rows.
 */
#include "hostsim/report/report_checks.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace hostsim {

namespace {

std::string decimals(double v, int places) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", places, v);
  return text;
}

// Takes a share of 1, not of 100. Below one percent it keeps two decimals, so that a small limit
// does not read as 0%: 0.02 gives "2%", 0.0005 gives "0.05%".
std::string percent(double share) { return decimals(100 * share, share < 0.01 ? 2 : 0) + "%"; }

std::string count_of(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A frame whose coverage departs holds no matte when it keeps at most this share of its neighbours'.
bool no_matte(const ReportFrame& f, const ReportThresholds& t) { return f.coverage <= t.empty * f.departure.area; }

// A lone change of no pixels gives an empty list, so the picture gets no outline rather than a box
// around nothing.
std::vector<MatteRegion> lone_box(const ReportFrame& f) {
  return f.lone.pixels > 0 ? std::vector<MatteRegion>{f.lone} : std::vector<MatteRegion>{};
}

// Two regions of 30 and 12 pixels give "2 new holes, 42 pixels".
std::string new_regions_failure(const std::vector<MatteRegion>& regions, const char* one, const char* many) {
  uint64_t pixels = 0;
  for (const MatteRegion& r : regions) pixels += r.pixels;
  return count_of(regions.size(), one, many) + ", " + std::to_string(pixels) + " pixels";
}

std::string departure_words(const ReportFrame& f) {
  return "coverage " + decimals(f.coverage, 1) + " where its neighbours give " + decimals(f.departure.expected, 1);
}

// How far a neighbour is searched, in words.
std::string motion_words(const ReportThresholds& t) {
  // The share is turned over to read as a fraction and rounded to a whole number: 0.05 gives 1/20.
  return "up to 1/" + decimals(1 / t.regions.motion, 0) + " of the picture's longest side (at least 8 pixels)";
}

// The result is HTML that the page inserts unescaped. Only solid, grain and motion come from the
// thresholds; the three quarters, the quarter of the picture and the 128 are fixed words, to be
// kept in step by hand.
std::string hole_rule(const ReportThresholds& t) {
  return "A frame has a <b>hole</b> when a region of its matte below alpha " + std::to_string(t.regions.solid) +
         " (three quarters), its pixels joined side by side or corner to corner, touches neither the picture's "
         "border nor a quarter of it, has a pixel below half (128) deeper than the grain of the matte round it allows "
         "(" +
         decimals(t.regions.grain, 0) +
         " times that matte's spread), and is new: neither the frame before nor the frame after has it at that "
         "place, each lined up for the motion " +
         motion_words(t) +
         ". A gap that moves with the shape, a crease, the space between strands and grain on a soft edge are no "
         "holes; a pixel that touches the outside only at a corner is outside.";
}

std::string speck_rule(const ReportThresholds& t) {
  return "A frame has a <b>speck</b> when an island of matte (alpha " + std::to_string(t.regions.speck_floor) +
         " or more, joined the same way) with a pixel at half or more lies in the clear, touches no border, covers at "
         "most " +
         percent(t.regions.speck_share) + " of the picture (at least 16 pixels) and is new in the same way.";
}

std::string flicker_rule(const ReportThresholds& t) {
  // Share, typical and window are read from the same rules that go into the report's JSON.
  const DepartureRules& d = t.departures;
  return "A frame <b>flickers</b> when its coverage (its alpha summed, in pixels, with its new holes and specks put "
         "back) jumps away from both sides and comes back: it lies further than " +
         percent(d.share) + " of the matte's area, and than " + decimals(d.typical, 0) +
         " times the range's own change from frame to frame (the median, over the frames up to " +
         std::to_string(d.window) +
         " away, of each frame's smaller change to its two neighbours), from each side's coverage held and from each "
         "side's line through its two nearest frames carried on; and further than the two sides differ. Two frames "
         "may do so together. A change that lasts is motion, however sudden, and a fade keeps its pace.";
}

std::string empty_rule(const ReportThresholds& t) {
  return "A frame is <b>empty</b> when it departs in that way and keeps at most " + percent(t.empty) +
         " of its neighbours' matte: it is counted as empty, not as flicker.";
}

// Flicker and empty both need a departure and split on no_matte, so a frame never fires both: with
// empty at 0.02 and a departure area of 5000, a coverage of 90 is empty and one of 150 is flicker.
// The lambdas capture nothing, which lets them turn into the plain function pointers of a row.
constexpr std::array<CheckRow, kCheckCount> kRows{{
    {Check::kHole, "hole", "holes", "#d33", CheckStage::kPixels, &ReportFrame::holes, 1,
     [](const FrameTrio& f, const ReportThresholds& t, RegionScratch& s, ReportFrame& into) {
       // Assigned, not appended, so running the check again on a frame replaces its earlier holes.
       into.holes = new_holes(f.before, f.here, f.after, t.regions, s);
     },
     [](const ReportFrame& f, const ReportThresholds&) { return !f.holes.empty(); },
     [](const ReportFrame& f) { return f.holes; },
     [](const ReportFrame& f) { return new_regions_failure(f.holes, "new hole", "new holes"); }, hole_rule},
    {Check::kSpeck, "speck", "specks", "#8a3ffc", CheckStage::kPixels, &ReportFrame::specks, -1,
     [](const FrameTrio& f, const ReportThresholds& t, RegionScratch& s, ReportFrame& into) {
       into.specks = new_specks(f.before, f.here, f.after, t.regions, s);
     },
     [](const ReportFrame& f, const ReportThresholds&) { return !f.specks.empty(); },
     [](const ReportFrame& f) { return f.specks; },
     [](const ReportFrame& f) { return new_regions_failure(f.specks, "new speck", "new specks"); }, speck_rule},
    {Check::kFlicker, "flicker", "flicker", "#e08a00", CheckStage::kRange, nullptr, 0,
     // Where the frame alone departs from both neighbours, for its picture.
     [](const FrameTrio& f, const ReportThresholds&, RegionScratch&, ReportFrame& into) {
       // The empty row relies on this too: it has no find of its own and outlines the same region
       // through lone_box.
       into.lone = lone_change(f.before, f.here, f.after);
     },
     [](const ReportFrame& f, const ReportThresholds& t) { return f.departure.departs && !no_matte(f, t); }, lone_box,
     departure_words, flicker_rule},
    {Check::kEmpty, "empty", "empty", "#2a6fdb", CheckStage::kRange, nullptr, 0, nullptr,
     [](const ReportFrame& f, const ReportThresholds& t) { return f.departure.departs && no_matte(f, t); }, lone_box,
     [](const ReportFrame& f) { return "no matte: " + departure_words(f); }, empty_rule},
}};

// A row's place is its check's value.
constexpr bool rows_in_order() {
  for (size_t i = 0; i < kRows.size(); ++i)
    if (static_cast<size_t>(kRows[i].check) != i) return false;
  return true;
}
// Lookups by check index straight into the table, so a row out of place must stop the build.
// Raising kCheckCount without adding a row stops it as well: the row left out is filled with zeros
// and claims the first check's value at a later place.
static_assert(rows_in_order());

}  // namespace

std::span<const CheckRow> check_rows() { return kRows; }

// There is no range check: the value must be one of the enumerators that has a row.
const CheckRow& check_row(Check check) { return kRows[static_cast<size_t>(check)]; }

const CheckRow* check_named(std::string_view name) {
  // Compares the characters, not the pointers; the match is exact, case included.
  const auto row = std::find_if(kRows.begin(), kRows.end(), [&](const CheckRow& r) { return name == r.name; });
  return row == kRows.end() ? nullptr : &*row;
}

std::vector<std::string> check_names() {
  std::vector<std::string> names;
  for (const CheckRow& r : kRows) names.emplace_back(r.name);
  return names;
}

std::string check_names_text() {
  std::string text;
  for (const CheckRow& r : kRows) text += (text.empty() ? "" : ", ") + std::string(r.name);
  return text;
}

std::string counted_words(CheckStage stage) {
  std::vector<std::string> words;
  for (const CheckRow& r : kRows)
    if (r.stage == stage) words.emplace_back(r.counted);
  std::string text;
  // The last word is joined with "and", those between with commas: three words read "a, b and c",
  // a single one stands alone, and a stage without rows gives empty text.
  for (size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
  return text;
}

// Needs the finders to have run, since it works from the regions they stored. With a coverage of
// 1000, a hole of coverage 40 and a speck of 15, it gives 1000 + 40 - 15 = 1025.
double steady_coverage(const ReportFrame& frame) {
  double c = frame.coverage;
  for (const CheckRow& row : kRows)
    if (row.regions != nullptr)
      for (const MatteRegion& r : frame.*row.regions) c += row.fills * r.coverage;
  return c;
}

uint64_t region_pixels(const CheckRow& row, const ReportFrame& frame) {
  uint64_t n = 0;
  // A null member pointer must not be applied to a frame, so checks that keep no regions skip the
  // loop and count 0.
  if (row.regions != nullptr)
    for (const MatteRegion& r : frame.*row.regions) n += r.pixels;
  return n;
}

}  // namespace hostsim
