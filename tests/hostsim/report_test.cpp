// The matte report's numbers and marks, on images made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "hostsim/report/matte_report.h"
#include "hostsim/report/matte_stats.h"

namespace {

using hostsim::Image;

// An image whose alpha values are the given ones, in order; colour arbitrary.
Image with_alphas(const std::vector<uint8_t>& alphas, int32_t width) {
  Image image = hostsim::make_image(width, static_cast<int32_t>(alphas.size()) / width);
  for (size_t i = 0; i < alphas.size(); ++i) image.pixels[i] = uint32_t{alphas[i]} << 24 | 0x00A0B0C0u;
  return image;
}

TEST(MatteStats, CountsOfHandMadeImages) {
  struct Case {
    const char* name;
    std::vector<uint8_t> alphas;
    int32_t low, high;
    uint64_t below_low, at_or_above_high, transparent, opaque, soft;
  };
  const Case cases[] = {
      {"empty and full", {0, 0, 255, 255}, 0, 255, 0, 2, 2, 2, 0},
      {"a ramp across the clips", {0, 9, 10, 11, 199, 200, 201, 255}, 10, 200, 2, 3, 1, 1, 6},
      {"all soft", {1, 128, 254, 7, 7}, 7, 128, 1, 2, 0, 0, 5},
      {"a hard threshold", {99, 100, 101, 0}, 100, 100, 2, 2, 1, 0, 3},
      {"nothing", {}, 0, 255, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Image image = with_alphas(c.alphas, 1);
    const hostsim::MatteStats s = hostsim::matte_stats(image.pixels.data(), image.pixels.size(), c.low, c.high);
    EXPECT_EQ(s.pixels, c.alphas.size()) << c.name;
    EXPECT_EQ(s.below_low, c.below_low) << c.name;
    EXPECT_EQ(s.at_or_above_high, c.at_or_above_high) << c.name;
    EXPECT_EQ(s.transparent, c.transparent) << c.name;
    EXPECT_EQ(s.opaque, c.opaque) << c.name;
    EXPECT_EQ(s.soft, c.soft) << c.name;
    for (int v = 0; v < 256; ++v) {
      const auto want = static_cast<uint64_t>(std::count(c.alphas.begin(), c.alphas.end(), v));
      ASSERT_EQ(s.histogram[static_cast<size_t>(v)], want) << c.name << " alpha " << v;
    }
  }
  // Long enough for every lane of the counting loop and its tail.
  std::vector<uint8_t> many;
  for (int i = 0; i < 1027; ++i) many.push_back(static_cast<uint8_t>(i * 7));
  const Image image = with_alphas(many, 1);
  const auto s = hostsim::matte_stats(image.pixels.data(), image.pixels.size(), 0, 255);
  for (int v = 0; v < 256; ++v)
    EXPECT_EQ(s.histogram[static_cast<size_t>(v)], static_cast<uint64_t>(std::count(many.begin(), many.end(), v)));
}

// A frame of the given alphas (rows of width), its stats for the clips and
// its grey view as the plug-in draws it, added to the collector.
void add_frame(hostsim::ReportCollector& collector, const std::vector<uint8_t>& alphas, int32_t width, int32_t number,
               int range, int32_t low, int32_t high, const char* kind = "saved") {
  hostsim::ReportFrame f;
  f.kind = kind;
  f.range = range;
  f.layer = "matte";
  f.number = number;
  const Image image = with_alphas(alphas, width);
  f.stats = hostsim::matte_stats(image.pixels.data(), image.pixels.size(), low, high);
  std::vector<uint8_t> grey(alphas.size());
  for (size_t i = 0; i < alphas.size(); ++i) grey[i] = hostsim::drawn_level(alphas[i], low, high);
  collector.add(f, grey, image.width, image.height);
}

// Seven frames of a still matte: an opaque block, a soft band, the rest clear.
// Frame 3 flickers (the soft band drops below the low clip), frame 5 opens a
// hole (sixteen pixels of the block go clear). Nothing else is marked.
TEST(MatteReport, MarksThePlantedFlickerAndHoleAndNothingElse) {
  constexpr int32_t kSide = 32;
  hostsim::ReportCollector collector;
  for (int32_t n = 1; n <= 7; ++n) {
    std::vector<uint8_t> alphas(kSide * kSide, 0);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        uint8_t& a = alphas[static_cast<size_t>(y * kSide + x)];
        if (x < 24) a = 255;                                      // the block: 768 pixels
        else if (x >= 26 && x < 30) a = n == 3 ? 5 : 128;         // the band: 128 pixels
        if (n == 5 && x >= 4 && x < 8 && y >= 4 && y < 8) a = 0;  // the hole: 16 pixels, 2% of the matte
      }
    add_frame(collector, alphas, kSide, n, 1, 20, 230);
  }
  const auto frames = collector.frames(hostsim::ReportThresholds{});
  ASSERT_EQ(frames.size(), 7u);
  for (const auto& f : frames) {
    EXPECT_EQ(f.flicker, f.number == 3) << "frame " << f.number;
    EXPECT_EQ(f.hole, f.number == 5) << "frame " << f.number;
  }
  EXPECT_EQ(frames[4].hole_pixels, 16u);
  ASSERT_EQ(frames[4].holes.size(), 1u);
  EXPECT_EQ(frames[4].holes[0].x0, 4);
  EXPECT_EQ(frames[4].holes[0].y1, 7);
  // Frame 3 alone draws the band black: that is where it departs.
  EXPECT_EQ(frames[2].lone.pixels, 128u);
  EXPECT_EQ(frames[2].lone.x0, 26);
  EXPECT_EQ(frames[2].lone.x1, 29);
  // The report says so first, and states its rules.
  const std::string html = hostsim::report_html(frames, hostsim::ReportThresholds{}, {"Matte report", "p", "s", "o"});
  EXPECT_NE(html.find("QC: 7 frames, 2 flagged (holes 1, flicker 1)"), std::string::npos);
  EXPECT_LT(html.find("QC: 7 frames"), html.find("Contact sheet"));
  EXPECT_NE(html.find("by more than 3.0% of the matte's area"), std::string::npos);
  const auto json = hostsim::report_json(frames, hostsim::ReportThresholds{}, {"Matte report", "p", "s", "o"});
  EXPECT_EQ(json["frames"][2]["flicker"], true);
  EXPECT_EQ(json["frames"][4]["hole_pixels"], 16);
  EXPECT_EQ(json["verdict"]["flagged"], 2);
}

// Forty frames of a figure as a keyer leaves it: a disc moving two pixels a
// frame and turning every twelve, its core at 255 - 0..5 of grain, a soft
// edge, a gap in it that moves with it (a hole in the shape that stays), and
// specks of residue round it. Planted: new holes at frames 9 (nine pixels)
// and 25 (one pixel), flicker at 17 (the disc larger) and 31 (smaller).
// Those four are flagged, and nothing else: not the gap, not the turns, not
// the grain (which a rule on alpha 255 alone takes for holes everywhere).
TEST(MatteReport, FlagsOnlyThePlantedFaultsOverMotionTurnsGrainAndSoftEdges) {
  constexpr int32_t kWidth = 120, kHeight = 80;
  hostsim::ReportCollector collector;
  uint32_t seed = 7;
  auto noise = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int32_t n = 1; n <= 40; ++n) {
    const int32_t phase = (n - 1) % 24;
    const double cx = 40 + 2.0 * (phase < 12 ? phase : 24 - phase), cy = 40;
    const double radius = n == 17 ? 23 : n == 31 ? 17 : 20;
    std::vector<uint8_t> alphas(kWidth * kHeight, 0);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const double d = std::hypot(x - cx, y - cy), gap = std::hypot(x - cx - 6, y - cy);
        double a = d < radius - 3 ? 255.0 - noise() % 6 : d < radius + 3 ? 255.0 * (radius + 3 - d) / 6 : 0;
        if (gap < 4) a = 0;                              // the gap, moving with the figure
        if (a == 0 && noise() % 97 == 0) a = 4;          // residue, below the low clip
        alphas[static_cast<size_t>(y * kWidth + x)] = static_cast<uint8_t>(std::clamp(a, 0.0, 255.0));
      }
    auto at = [&](double x, double y) -> uint8_t& {
      return alphas[static_cast<size_t>(static_cast<int32_t>(y) * kWidth + static_cast<int32_t>(x))];
    };
    if (n == 9)
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) at(cx - 10 + i, cy - 8 + j) = 0;
    if (n == 25) at(cx - 9, cy + 7) = 0;
    add_frame(collector, alphas, kWidth, n, 1, 10, 245);
  }
  const auto frames = collector.frames(hostsim::ReportThresholds{});
  for (const auto& f : frames) {
    EXPECT_EQ(f.hole, f.number == 9 || f.number == 25) << "frame " << f.number << ": " << f.hole_pixels;
    EXPECT_EQ(f.flicker, f.number == 17 || f.number == 31)
        << "frame " << f.number << ": coverage " << f.coverage << " trend " << f.trend;
  }
  EXPECT_EQ(frames[8].hole_pixels, 9u);
  EXPECT_EQ(frames[24].hole_pixels, 1u);
}

// An undo takes the last write back: its frames are listed as undone, never
// flagged, and a save before it stays as it was.
TEST(MatteReport, AnUndoneWriteIsNoLongerWritten) {
  hostsim::ReportCollector collector;
  for (int n = 1; n <= 6; ++n) {
    std::vector<uint8_t> alphas(64, 255);
    if (n == 5) alphas[27] = 0;  // a new hole, in the write that is undone
    add_frame(collector, alphas, 8, n, n <= 3 ? 1 : 2, 0, 255, n <= 3 ? "saved" : "written");
  }
  auto frames = collector.frames(hostsim::ReportThresholds{});
  ASSERT_TRUE(frames[4].hole);
  collector.undo_last_write();
  frames = collector.frames(hostsim::ReportThresholds{});
  for (const auto& f : frames) {
    EXPECT_EQ(f.kind, f.number <= 3 ? "saved" : "undone") << f.number;
    EXPECT_FALSE(f.hole || f.flicker) << f.number;
  }
}

// Neighbours are frames of one save or write: a change between two ranges
// marks nothing.
TEST(MatteReport, FramesOfAnotherRangeAreNoNeighbours) {
  hostsim::ReportCollector collector;
  const int ranges[] = {1, 1, 2, 2};
  const uint8_t fill[] = {255, 255, 0, 255};
  for (int i = 0; i < 4; ++i) {
    add_frame(collector, std::vector<uint8_t>(64, fill[i]), 8, i, ranges[i], 0, 255);
  }
  const std::vector<hostsim::ReportFrame> frames = collector.frames(hostsim::ReportThresholds{});
  ASSERT_EQ(frames.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frames[static_cast<size_t>(i)].number, i);
  for (const auto& f : frames) EXPECT_FALSE(f.flicker || f.hole) << f.number;
}

}  // namespace
