// The checks' rules on fixtures small enough to read: coverage sequences
// for flicker, and three frames of a few pixels for holes and specks.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "hostsim/report/coverage_departures.h"
#include "hostsim/report/matte_regions.h"

namespace {

std::set<size_t> departing(const std::vector<double>& coverage) {
  std::set<size_t> out;
  const std::vector<hostsim::Departure> d = hostsim::departures(coverage, hostsim::DepartureRules{});
  for (size_t i = 0; i < d.size(); ++i)
    if (d[i].departs) out.insert(i);
  return out;
}

// A sequence: runs of a value, each held for its count of frames.
std::vector<double> held(const std::vector<std::pair<double, int>>& runs) {
  std::vector<double> c;
  for (const auto& [value, frames] : runs) c.insert(c.end(), static_cast<size_t>(frames), value);
  return c;
}

// Coverage n frames long that jitters by spread about 1000 (a fixed draw).
std::vector<double> jittering(int n, double spread) {
  std::vector<double> c;
  uint32_t seed = 11;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    c.push_back(1000 + spread * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 2);
  }
  return c;
}

TEST(Departures, FlagWhatJumpsAwayAndComesBackAndNothingThatLasts) {
  struct Case {
    const char* name;
    std::vector<double> coverage;
    std::set<size_t> want;
  };
  std::vector<double> noisy_dip = jittering(30, 40);
  noisy_dip[15] *= 0.7;
  const Case cases[] = {
      // A limb passing in front of the body for a held pose: the coverage
      // steps by 7% and stays. A trend fitted through the frames around bends
      // before each step, and took the frames there for flicker.
      {"a lasting step is motion", held({{1000, 6}, {930, 6}, {1000, 6}, {1070, 5}, {1000, 6}}), {}},
      {"poses held on fours and eights", held({{1000, 4}, {940, 8}, {1010, 4}, {960, 5}, {1050, 4}}), {}},
      {"a dropout flags itself, not the clean frames beside it", held({{1000, 4}, {0, 1}, {1000, 4}}), {4}},
      {"two frames away together", held({{1000, 4}, {800, 1}, {760, 1}, {1000, 4}}), {4, 5}},
      {"a dip just before a lasting step", held({{1000, 4}, {800, 1}, {1000, 1}, {1300, 4}}), {4}},
      {"a fade down and back at its pace", {1000, 1000, 750, 500, 250, 0, 0, 250, 500, 750, 1000, 1000}, {}},
      {"a fast fade's turn on a frame of its own", {1000, 1000, 1000, 500, 0, 500, 1000, 1000}, {}},
      {"a pose change on the frame a fade starts", {1000, 1000, 1000, 1200, 1050, 900, 750, 600}, {}},
      {"a figure entering", {0, 0, 0, 12, 140, 420, 800, 1000, 1000}, {}},
      {"jitter at the shot's own level", jittering(30, 40), {}},
      {"a dip well beyond the shot's own jitter", noisy_dip, {15}},
      {"a dip of 1.5%, within the share of the area", held({{1000, 4}, {985, 1}, {1000, 4}}), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(departing(c.coverage), c.want) << c.name;
}

// Frames of w x h alpha given as text rows: '#' solid (255), '+' three
// quarters less a level (190), 'o' half (128), '-' a little (60), '.' clear.
hostsim::AlphaPlane plane(const std::vector<std::string>& rows) {
  hostsim::AlphaPlane p{static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), {}};
  for (const std::string& row : rows)
    for (const char c : row) p.alpha.push_back(c == '#' ? 255 : c == '+' ? 190 : c == 'o' ? 128 : c == '-' ? 60 : 0);
  return p;
}

struct RegionCase {
  const char* name;
  std::vector<std::string> before, here, after;
  size_t holes, specks;
};

void expect_regions(const RegionCase& c) {
  hostsim::RegionScratch scratch;
  const hostsim::AlphaPlane b = plane(c.before), h = plane(c.here), a = plane(c.after);
  EXPECT_EQ(hostsim::new_holes(b, h, a, hostsim::RegionRules{}, scratch).size(), c.holes) << c.name;
  EXPECT_EQ(hostsim::new_specks(b, h, a, hostsim::RegionRules{}, scratch).size(), c.specks) << c.name;
}

// A block of solid matte, a pixel of it cleared at (x, y) when x >= 0.
std::vector<std::string> block(int x = -1, int y = -1, char with = '.') {
  std::vector<std::string> rows(12, std::string(16, '.'));
  for (int r = 2; r < 10; ++r)
    for (int col = 2; col < 14; ++col) rows[static_cast<size_t>(r)][static_cast<size_t>(col)] = '#';
  if (x >= 0) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = with;
  return rows;
}

TEST(NewRegions, HolesAreClearPixelsTheSolidMatteEnclosesThatNeitherNeighbourHas) {
  // A hard edge going down to the right: the pixel one step inside it has
  // its four sides in the matte and the outside at one corner only.
  const std::vector<std::string> stair{"................", "..##########....", "..#########.....", "..########......",
                                       "..#######.......", "..######........", "..#####.........", "................"};
  std::vector<std::string> corner = stair;
  corner[3][8] = '.';  // (8, 3): its corner (9, 4) is outside
  std::vector<std::string> closed = corner;
  closed[4][9] = '#';  // the corner filled: side by side and corner to corner, all matte
  const RegionCase cases[] = {
      {"a one-pixel hole in a solid core", block(), block(7, 5), block(), 1, 0},
      {"a hole that was there and stays", block(7, 5), block(7, 5), block(7, 5), 0, 0},
      {"a hole that moves with the shape", block(6, 5), block(7, 5), block(8, 5), 0, 0},
      {"a pixel at half is no hole", block(), block(7, 5, 'o'), block(), 0, 0},
      {"grain below three quarters but above half", block(), block(7, 5, '+'), block(), 0, 0},
      {"a clear pixel touching the outside only at a corner", stair, corner, stair, 0, 0},
      {"the same pixel with its corner in the matte", stair, closed, stair, 1, 0},
  };
  for (const RegionCase& c : cases) expect_regions(c);
}

TEST(NewRegions, SpecksAreSmallIslandsOfMatteInTheClear) {
  std::vector<std::string> clear(12, std::string(16, '.'));
  auto with = [&](int x, int y, char c) {
    std::vector<std::string> rows = clear;
    rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = c;
    return rows;
  };
  const RegionCase cases[] = {
      {"an opaque speck in the clear", clear, with(7, 5, '#'), clear, 0, 1},
      {"residue below half", clear, with(7, 5, '-'), clear, 0, 0},
      {"a speck that moves, a ball in flight", with(5, 5, '#'), with(7, 5, '#'), with(9, 5, '#'), 0, 0},
      {"a speck on the border is the edge of something outside", clear, with(0, 5, '#'), clear, 0, 0},
      {"the shape itself is no speck", clear, block(), clear, 0, 0},
  };
  for (const RegionCase& c : cases) expect_regions(c);
}

// A one-pixel hole in a large core, with a crease beside it in both
// neighbours: the crease's line would fill most of the hole's ring, yet
// the hole's place is solid there.
TEST(NewRegions, AOnePixelHoleIsNotTakenForACreaseNearby) {
  std::vector<std::string> core(40, std::string(40, '.'));
  for (int y = 3; y < 37; ++y)
    for (int x = 3; x < 37; ++x) core[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
  std::vector<std::string> creased = core, holed = core;
  for (int y = 8; y < 30; ++y) creased[static_cast<size_t>(y)][24] = '.';
  holed[20][18] = '.';
  for (int y = 8; y < 30; ++y) holed[static_cast<size_t>(y)][24] = '.';
  expect_regions({"a one-pixel hole beside a crease", creased, holed, creased, 1, 0});
}

}  // namespace
