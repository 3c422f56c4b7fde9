// The matte report's numbers and marks, on images made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "hostsim/report/drawn_view.h"
#include "hostsim/report/matte_report.h"
#include "hostsim/report/matte_stats.h"
#include "hostsim/report/report_page.h"
#include "hostsim/report/report_shard.h"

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

// The drawn counts and the outline, taken eight pixels a word, match a
// count pixel by pixel at every length round a word and round the point
// where a word's byte counts are added up (255 words), rows of every width
// from 1 to past it.
TEST(MatteStats, DrawnCountsAndOutlineMatchACountPixelByPixel) {
  uint32_t seed = 5;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (const size_t n : {0u, 1u, 7u, 8u, 9u, 63u, 2039u, 2040u, 2041u, 2048u, 4100u, 10007u}) {
    std::vector<uint8_t> grey(n);
    for (uint8_t& g : grey) g = static_cast<uint8_t>(next() % 3 == 0 ? 0 : next() % 3 == 0 ? 255 : next() % 256);
    const hostsim::DrawnCounts c = hostsim::drawn_counts(grey.data(), n);
    EXPECT_EQ(c.black, static_cast<uint64_t>(std::count(grey.begin(), grey.end(), 0))) << n;
    EXPECT_EQ(c.white, static_cast<uint64_t>(std::count(grey.begin(), grey.end(), 255))) << n;
  }
  for (const int32_t w : {1, 2, 9, 10, 11, 17, 64, 2050, 2057}) {
    const int32_t h = w > 100 ? 3 : 7;
    hostsim::AlphaPlane p{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h))};
    for (uint8_t& a : p.alpha) a = static_cast<uint8_t>(next() % 2 ? 200 : 40);
    auto light = [&](int32_t x, int32_t y) {
      return x >= 0 && y >= 0 && x < w && y < h && p.alpha[static_cast<size_t>(y * w + x)] >= 128;
    };
    uint64_t want = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        want += light(x, y) && ((x > 0 && !light(x - 1, y)) || (x + 1 < w && !light(x + 1, y)) ||
                                (y > 0 && !light(x, y - 1)) || (y + 1 < h && !light(x, y + 1)));
    EXPECT_EQ(hostsim::outline_pixels(p), want) << w << " x " << h;
  }
}

// A frame of the given alphas (rows of width), its stats for the clips and
// its grey view as the plug-in draws it, added to the collector.
void add_frame(hostsim::ReportCollector& collector, const std::vector<uint8_t>& alphas, int32_t width, int32_t number,
               int range, int32_t low, int32_t high, hostsim::FrameKind kind = hostsim::FrameKind::kSaved) {
  hostsim::ReportFrame f;
  f.kind = kind;
  f.range = range;
  f.layer = "matte";
  f.number = number;
  const Image image = with_alphas(alphas, width);
  f.stats = hostsim::matte_stats(image.pixels.data(), image.pixels.size(), low, high);
  std::vector<uint8_t> grey(alphas.size());
  for (size_t i = 0; i < alphas.size(); ++i) grey[i] = hostsim::drawn_level(alphas[i], low, high);
  collector.add(f, {image.width, image.height, alphas}, grey);
}

// Seven frames of a still matte: an opaque block, a soft band, the rest clear.
// Frame 3 flickers (the soft band drops to nearly nothing), frame 5 opens a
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
  const auto frames = collector.frames();
  ASSERT_EQ(frames.size(), 7u);
  for (const auto& f : frames) {
    EXPECT_EQ(f.flagged(hostsim::Check::kFlicker), f.number == 3) << "frame " << f.number;
    EXPECT_EQ(f.flagged(hostsim::Check::kHole), f.number == 5) << "frame " << f.number;
  }
  EXPECT_EQ(hostsim::region_pixels(hostsim::check_row(hostsim::Check::kHole), frames[4]), 16u);
  ASSERT_EQ(frames[4].holes.size(), 1u);
  EXPECT_EQ(frames[4].holes[0].x0, 4);
  EXPECT_EQ(frames[4].holes[0].y1, 7);
  // Frame 3 alone draws the band black: that is where it departs.
  EXPECT_EQ(frames[2].lone.pixels, 128u);
  EXPECT_EQ(frames[2].lone.x0, 26);
  EXPECT_EQ(frames[2].lone.x1, 29);
  // The report says so first, and states its rules.
  const std::string html = hostsim::report_html(frames, hostsim::ReportThresholds{}, {"Matte report", "p", "s", "o"});
  EXPECT_NE(html.find("QC: 7 frames, 2 flagged (holes 1, specks 0, flicker 1, empty 0)"), std::string::npos);
  EXPECT_LT(html.find("QC: 7 frames"), html.find("Contact sheet"));
  EXPECT_NE(html.find("further than 3% of the matte's area"), std::string::npos);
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
        if (gap < 4) a = 0;                      // the gap, moving with the figure
        if (a == 0 && noise() % 97 == 0) a = 4;  // residue, below the low clip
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
  const auto frames = collector.frames();
  for (const auto& f : frames) {
    EXPECT_EQ(f.flagged(hostsim::Check::kHole), f.number == 9 || f.number == 25) << "frame " << f.number;
    EXPECT_EQ(f.flagged(hostsim::Check::kFlicker), f.number == 17 || f.number == 31)
        << "frame " << f.number << ": coverage " << f.coverage << " trend " << f.departure.expected;
  }
  EXPECT_EQ(hostsim::region_pixels(hostsim::check_row(hostsim::Check::kHole), frames[8]), 9u);
  EXPECT_EQ(hostsim::region_pixels(hostsim::check_row(hostsim::Check::kHole), frames[24]), 1u);
}

// An undo takes the last write back: its frames are listed as undone, never
// flagged, and a save before it stays as it was.
TEST(MatteReport, AnUndoneWriteIsNoLongerWritten) {
  hostsim::ReportCollector collector;
  for (int n = 1; n <= 6; ++n) {
    std::vector<uint8_t> alphas(64, 255);
    if (n == 5) alphas[27] = 0;  // a new hole, in the write that is undone
    add_frame(collector, alphas, 8, n, n <= 3 ? 1 : 2, 0, 255,
              n <= 3 ? hostsim::FrameKind::kSaved : hostsim::FrameKind::kWritten);
  }
  auto frames = collector.frames();
  ASSERT_TRUE(frames[4].flagged(hostsim::Check::kHole));
  collector.undo_last_write();
  frames = collector.frames();
  for (const auto& f : frames) {
    EXPECT_EQ(f.kind, f.number <= 3 ? hostsim::FrameKind::kSaved : hostsim::FrameKind::kUndone) << f.number;
    EXPECT_FALSE(f.flagged()) << f.number;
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
  const std::vector<hostsim::ReportFrame> frames = collector.frames();
  ASSERT_EQ(frames.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frames[static_cast<size_t>(i)].number, i);
  for (const auto& f : frames) EXPECT_FALSE(f.flagged()) << f.number;
}

// Five frames, each of the first four flagged by one check (its findings
// made by hand): every row of the table of checks reaches the verdict, the
// CSV, the JSON, the page and --fail-on.
TEST(MatteReport, EveryCheckReachesTheVerdictTheFilesAndThePage) {
  std::vector<hostsim::ReportFrame> frames(5);
  for (size_t i = 0; i < frames.size(); ++i) {
    frames[i].layer = "plate";
    frames[i].number = static_cast<int32_t>(101 + i);
    if (i < hostsim::kCheckCount) frames[i].flags[i] = true;
  }
  const hostsim::QcCounts qc = hostsim::qc_counts(frames);
  EXPECT_EQ(qc.flagged, 4u);
  EXPECT_EQ(hostsim::qc_line(qc), "QC: 5 frames, 4 flagged (holes 1, specks 1, flicker 1, empty 1)");
  const std::string csv = hostsim::frames_csv(frames);
  const std::string header = csv.substr(0, csv.find('\n'));
  const auto json = hostsim::report_json(frames, {}, {"Matte report", "p", "s", "o"});
  const std::string html = hostsim::report_html(frames, {}, {"Matte report", "p", "s", "o"});
  for (const hostsim::CheckRow& row : hostsim::check_rows()) {
    const auto at = static_cast<size_t>(row.check);
    EXPECT_NE(("," + header + ",").find("," + std::string(row.name) + ","), std::string::npos) << row.name;
    EXPECT_EQ(json["verdict"][row.counted], 1) << row.name;
    EXPECT_EQ(json["frames"][at][row.name], true) << row.name;
    EXPECT_EQ(json["frames"][at + 1][row.name], false) << row.name;
    EXPECT_NE(html.find(std::string("<span class=\"badge ") + row.name + "\">"), std::string::npos) << row.name;
    EXPECT_NE(html.find(std::string(".badge.") + row.name + "{background:" + row.colour), std::string::npos);
    EXPECT_EQ(hostsim::failing_kinds(qc, {row.name}), row.name);
  }
  EXPECT_EQ(hostsim::failing_kinds(hostsim::qc_counts({frames[4]}), hostsim::check_names()), "");
}

// What a chunk writes of a frame is what the merge reads back: every field
// the report keeps, through the one list of them.
TEST(ReportShard, AFrameComesBackFromItsShardAsItWent) {
  hostsim::ReportFrame f;
  f.kind = hostsim::FrameKind::kWritten;
  f.reason = "";
  f.range = 3;
  f.layer = "fg, «clé»";
  f.number = 1042;
  f.line = 12;
  f.step = "click save";
  f.calls = {{7, "tv_layerimage 1042"}, {8, "TV_SaveImage c:\\o\\m01042"}};
  f.stats = hostsim::matte_stats_of_alpha(std::vector<uint8_t>{0, 9, 200, 255}.data(), 4, 10, 240);
  f.black = 2, f.white = 1, f.inverted = true, f.coverage = 1.8, f.edge = 2.25, f.width = 2, f.height = 2;
  f.holes = {{3, 1, 2, 3, 4, 2.5}};
  f.specks = {{1, 0, 0, 0, 0, 0.75}, {2, 1, 1, 1, 1, 1.5}};
  f.lone = {5, 0, 0, 1, 1, 0};
  f.flags[static_cast<size_t>(hostsim::Check::kSpeck)] = true;
  f.thumbnail = "data:image/png;base64,AAAA";
  hostsim::ReportShard shard{{1001, 1100, 20, 2, 1041, 1060}, "shot", {}, {f}};
  shard.thresholds.departures.share = 0.05;
  std::string why;
  const auto back = hostsim::shard_from_json(nlohmann::json::parse(hostsim::shard_json(shard).dump()), why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->thresholds, shard.thresholds);
  ASSERT_EQ(back->frames.size(), 1u);
  const hostsim::ReportFrame& g = back->frames[0];
  EXPECT_EQ(g.kind, f.kind);
  EXPECT_EQ(g.range, f.range);
  EXPECT_EQ(g.layer, f.layer);
  EXPECT_EQ(g.number, f.number);
  EXPECT_EQ(g.line, f.line);
  EXPECT_EQ(g.step, f.step);
  EXPECT_EQ(g.calls, f.calls);
  EXPECT_EQ(g.stats.histogram, f.stats.histogram);
  EXPECT_EQ(g.stats.below_low, f.stats.below_low);
  EXPECT_EQ(g.stats.high, f.stats.high);
  EXPECT_EQ(std::tie(g.black, g.white, g.inverted, g.width, g.height),
            std::tie(f.black, f.white, f.inverted, f.width, f.height));
  EXPECT_DOUBLE_EQ(g.coverage, f.coverage);
  EXPECT_DOUBLE_EQ(g.edge, f.edge);
  EXPECT_EQ(g.holes, f.holes);
  EXPECT_EQ(g.specks, f.specks);
  EXPECT_EQ(g.lone, f.lone);
  EXPECT_EQ(g.flags, f.flags);
  EXPECT_EQ(g.thumbnail, f.thumbnail);
  // A shard of another version of the checks is refused by its format, not misread.
  nlohmann::json old = nlohmann::json::parse(hostsim::shard_json(shard).dump());
  old["format"] = "mattelens report shard 1";
  EXPECT_FALSE(hostsim::shard_from_json(old, why));
  EXPECT_NE(why.find("not a report shard"), std::string::npos) << why;
}

}  // namespace
