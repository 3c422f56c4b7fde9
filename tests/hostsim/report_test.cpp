// The matte report's numbers and marks, on images made here.
#include <gtest/gtest.h>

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
        if (x < 12) a = 255;                                      // the block
        else if (x >= 20 && x < 22) a = n == 3 ? 5 : 128;         // the band: 64 pixels
        if (n == 5 && x >= 4 && x < 8 && y >= 4 && y < 8) a = 0;  // the hole: 16 pixels
      }
    hostsim::ReportFrame f;
    f.kind = "saved";
    f.range = 1;
    f.layer = "matte";
    f.number = n;
    const Image image = with_alphas(alphas, kSide);
    f.stats = hostsim::matte_stats(image.pixels.data(), image.pixels.size(), 20, 230);
    collector.add(f, image);
  }
  const auto frames = collector.frames(hostsim::ReportThresholds{});
  ASSERT_EQ(frames.size(), 7u);
  for (const auto& f : frames) {
    EXPECT_EQ(f.flicker, f.number == 3) << "frame " << f.number;
    EXPECT_EQ(f.hole, f.number == 5) << "frame " << f.number;
  }
  EXPECT_EQ(frames[4].hole_pixels, 16u);
  // The report says so, and states its thresholds.
  const std::string html = hostsim::report_html(frames, hostsim::ReportThresholds{}, {"Matte report", "p", "s", "o"});
  EXPECT_NE(html.find("1 marked as flicker, 1 with holes"), std::string::npos);
  EXPECT_NE(html.find("more than 2.0% of the image"), std::string::npos);
  const auto json = hostsim::report_json(frames, hostsim::ReportThresholds{}, {"Matte report", "p", "s", "o"});
  EXPECT_EQ(json["frames"][2]["flicker"], true);
  EXPECT_EQ(json["frames"][4]["hole_pixels"], 16);
}

// Neighbours are frames of one save or write: a change between two ranges
// marks nothing.
TEST(MatteReport, FramesOfAnotherRangeAreNoNeighbours) {
  hostsim::ReportCollector collector;
  const int ranges[] = {1, 1, 2, 2};
  const uint8_t fill[] = {255, 255, 0, 255};
  for (int i = 0; i < 4; ++i) {
    hostsim::ReportFrame f;
    f.range = ranges[i];
    f.number = i;
    const Image image = with_alphas(std::vector<uint8_t>(64, fill[i]), 8);
    f.stats = hostsim::matte_stats(image.pixels.data(), image.pixels.size(), 0, 255);
    collector.add(f, image);
  }
  const std::vector<hostsim::ReportFrame> frames = collector.frames(hostsim::ReportThresholds{});
  ASSERT_EQ(frames.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frames[static_cast<size_t>(i)].number, i);
  for (const auto& f : frames) EXPECT_FALSE(f.flicker || f.hole) << f.number;
}

}  // namespace
