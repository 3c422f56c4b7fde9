// The report's checks as one table: each row is a check with its name and
// words, what it finds and when it fires, what its picture outlines, its
// JUnit failure and its rule for the page. The verdict, the CSV, the JSON,
// the JUnit file, the page, --fail-on and the merge all read the rows, so
// that a new check is a row and its detector.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/report/report_frame.h"

namespace hostsim {

// Where a check judges a frame: from its own pixels and its two
// neighbours', as the frames come (a merge keeps what each chunk found, the
// chunk having read the frames beside it); or among the coverages of the
// whole range (a merge judges it again over the joined range).
enum class CheckStage { kPixels, kRange };

// A frame with its neighbours, for the checks that look at pixels.
struct FrameTrio {
  const AlphaPlane &before, &here, &after;
};

struct CheckRow {
  Check check;
  const char* name;     // "hole": its flag in JSON and CSV, its badge, its JUnit failure and its --fail-on name
  const char* counted;  // "holes": the verdict's count, and the JSON key of the regions it finds
  const char* colour;   // of its badge and its outlines on the page
  CheckStage stage;
  std::vector<MatteRegion> ReportFrame::*regions;  // the regions it finds and keeps with the frame, or null
  // +1 when its regions took matte from the frame (holes), -1 when they
  // added it (specks): the checks of the range judge the frame's coverage
  // without them, so that a fault is counted once, by the check that found it.
  int fills;
  // What it finds in a frame between its neighbours; null for none of its own.
  void (*find)(const FrameTrio& frames, const ReportThresholds& t, RegionScratch& scratch, ReportFrame& into);
  // Whether it flags the frame, once what it found is in and the range judged.
  bool (*fires)(const ReportFrame& frame, const ReportThresholds& t);
  // What the frame's picture outlines for it.
  std::vector<MatteRegion> (*where)(const ReportFrame& frame);
  std::string (*failure)(const ReportFrame& frame);  // the JUnit failure's message
  std::string (*rule)(const ReportThresholds& t);    // the rule in words, as the page states it (HTML)
};

std::span<const CheckRow> check_rows();
const CheckRow& check_row(Check check);
// The row of a --fail-on name; null for none.
const CheckRow* check_named(std::string_view name);
// The checks' names in order, and as text: "hole, speck, flicker, empty".
std::vector<std::string> check_names();
std::string check_names_text();
// What the checks of one stage count, in words: "holes and specks".
std::string counted_words(CheckStage stage);

// The pixels of the regions a check found in a frame; 0 for a check without regions.
uint64_t region_pixels(const CheckRow& row, const ReportFrame& frame);
// The frame's coverage with the regions the checks found in it put back as
// the matte round them was.
double steady_coverage(const ReportFrame& frame);

}  // namespace hostsim
