// The report's checks on shots made the way real ones look (tests/support/
// shots.h): at two sizes and three clip settings, exactly the planted frames
// are flagged, each by the check its fault calls for, and found where it was
// planted.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "hostsim/report/drawn_view.h"
#include "hostsim/report/matte_report.h"
#include "support/shots.h"

namespace shots {
// A shot by its name in the test's output.
void PrintTo(const Shot& shot, std::ostream* out) { *out << shot.name; }
}  // namespace shots

namespace {

struct Clips {
  const char* name;
  int32_t low, high;
  bool inverted;
};

const Clips kClips[] = {{"0-255", 0, 255, false}, {"10-200", 10, 200, false}, {"10-240 inverted", 10, 240, true}};

struct Size {
  int32_t width, height;
};

const Size kSizes[] = {{480, 270}, {960, 540}};

// A frame as the run hands it to the report: its alpha, its counts for the
// clips and the grey view the plug-in draws with them.
hostsim::ReportFrame frame_of(int n, const hostsim::AlphaPlane& plane, const Clips& c, std::vector<uint8_t>& grey) {
  hostsim::ReportFrame f;
  f.range = 1;
  f.layer = "plate";
  f.number = 1001 + n;
  f.inverted = c.inverted;
  f.stats = hostsim::matte_stats_of_alpha(plane.alpha.data(), plane.alpha.size(), c.low, c.high);
  grey.resize(plane.alpha.size());
  for (size_t i = 0; i < grey.size(); ++i)
    grey[i] = hostsim::drawn_level(c.inverted ? 255 - plane.alpha[i] : plane.alpha[i], c.low, c.high);
  return f;
}

// The checks each frame must raise: its planted faults'.
std::map<int, std::set<std::string>> wanted(const shots::Shot& shot) {
  std::map<int, std::set<std::string>> want;
  for (const shots::Planted& p : shot.planted) want[1001 + p.frame].insert(shots::check_of(p.fault));
  return want;
}

std::set<std::string> raised(const hostsim::ReportFrame& f) {
  std::set<std::string> names;
  for (const hostsim::CheckRow& row : hostsim::check_rows())
    if (f.flagged(row.check)) names.insert(row.name);
  return names;
}

std::string listed(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ",") + n;
  return text.empty() ? "nothing" : text;
}

// What a frame's numbers were, for a failure's message.
std::string told(const hostsim::ReportFrame& f) {
  std::ostringstream out;
  out << "coverage " << f.coverage << " (neighbours give " << f.departure.expected << ", area " << f.departure.area
      << ")";
  for (const auto& r : f.holes) out << "; hole " << r.pixels << " px at " << r.x0 << "," << r.y0;
  for (const auto& r : f.specks) out << "; speck " << r.pixels << " px at " << r.x0 << "," << r.y0;
  return out.str();
}

// The pixels at half or more inside a box.
uint64_t light_pixels_in(const hostsim::AlphaPlane& plane, const shots::Place& at) {
  uint64_t n = 0;
  for (int32_t y = std::max(0, static_cast<int32_t>(at.y0));
       y <= std::min(plane.height - 1, static_cast<int32_t>(at.y1)); ++y)
    for (int32_t x = std::max(0, static_cast<int32_t>(at.x0));
         x <= std::min(plane.width - 1, static_cast<int32_t>(at.x1)); ++x)
      n += plane.alpha[static_cast<size_t>(y) * static_cast<size_t>(plane.width) + static_cast<size_t>(x)] >= 128;
  return n;
}

// Each region a check found in a frame lies where a fault it calls for was
// planted (a pixel's margin round it); the one-pixel holes are found one by
// one, and every pixel of the specks (touching ones make one island).
void expect_found_where_planted(const shots::Shot& shot, const hostsim::ReportFrame& f,
                                const hostsim::AlphaPlane& plane, const std::string& where) {
  const int32_t width = plane.width;
  for (const shots::Planted& p : shot.planted) {
    if (1001 + p.frame != f.number) continue;
    const hostsim::CheckRow* row = hostsim::check_named(shots::check_of(p.fault));
    if (row == nullptr || row->regions == nullptr) continue;
    const shots::Place at = shot.where(p, width);
    const std::vector<hostsim::MatteRegion>& found = f.*row->regions;
    for (const hostsim::MatteRegion& r : found) {
      EXPECT_TRUE(r.x0 >= at.x0 - 2 && r.y0 >= at.y0 - 2 && r.x1 <= at.x1 + 2 && r.y1 <= at.y1 + 2)
          << where << ": a " << row->name << " at " << r.x0 << "," << r.y0 << " to " << r.x1 << "," << r.y1
          << ", planted in " << at.x0 << "," << at.y0 << " to " << at.x1 << "," << at.y1;
    }
    if (p.fault == shots::Fault::kPixelHoles) {
      EXPECT_EQ(found.size(), 6u) << where;
      for (const hostsim::MatteRegion& r : found) {
        EXPECT_EQ(r.pixels, 1u) << where;
      }
    }
    if (p.fault == shots::Fault::kSpecks) {
      uint64_t pixels = 0;
      for (const hostsim::MatteRegion& r : found) pixels += r.pixels;
      EXPECT_EQ(pixels, light_pixels_in(plane, at)) << where << ": the specks' pixels";
    }
  }
}

class Shots : public testing::TestWithParam<shots::Shot> {};

TEST_P(Shots, FlagExactlyThePlantedFramesAtEverySizeAndClip) {
  const shots::Shot& shot = GetParam();
  const auto want = wanted(shot);
  for (const Size& size : kSizes) {
    std::vector<hostsim::AlphaPlane> planes;
    for (int n = 0; n < shot.frames; ++n)
      planes.push_back({size.width, size.height, shots::alpha_bytes(shot.draw(n, size.width, size.height))});
    for (const Clips& clips : kClips) {
      hostsim::ReportCollector collector;
      std::vector<uint8_t> grey;
      for (int n = 0; n < shot.frames; ++n) {
        hostsim::ReportFrame f = frame_of(n, planes[static_cast<size_t>(n)], clips, grey);
        collector.add(std::move(f), planes[static_cast<size_t>(n)], grey);
      }
      for (const hostsim::ReportFrame& f : collector.frames()) {
        const auto at = want.find(f.number);
        const std::set<std::string> expected = at == want.end() ? std::set<std::string>{} : at->second;
        std::ostringstream where;
        where << shot.name << " at " << size.width << "x" << size.height << ", clips " << clips.name << ", frame "
              << f.number;
        EXPECT_EQ(raised(f), expected) << where.str() << ": flagged " << listed(raised(f)) << ", planted "
                                       << listed(expected) << "; " << told(f);
        expect_found_where_planted(shot, f, planes[static_cast<size_t>(f.number - 1001)], where.str());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Report, Shots, testing::ValuesIn(shots::all_shots()),
                         [](const testing::TestParamInfo<shots::Shot>& shot) {
                           std::string name = shot.param.name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace
