#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "alphaview/grey_levels.h"
#include "alphaview/grey_levels_avx2.h"
#include "alphaview/render.h"
#include "support/render_rig.h"

namespace {

using hostsim::Image;

uint32_t level_of(uint32_t pixel) {
  // A grey pixel has one value in all four bytes.
  EXPECT_EQ(pixel, grey_pixel(pixel & 0xFF)) << std::hex << pixel;
  return pixel & 0xFF;
}

TEST(AlphaTable, DefaultClipsShowAlphaAsGrey) {
  AlphaTable t;
  build_alpha_table(t, 0, 255);
  for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(t.entry[i], grey_pixel(i)) << i;
}

TEST(AlphaTable, WorkedValues) {
  struct Case {
    int32_t start, end, index;
    uint32_t level;
  };
  const Case cases[] = {
      {100, 200, 0, 0},
      {100, 200, 100, 0},
      {100, 200, 150, 127},
      {100, 200, 200, 254},
      {0, 25, 24, 244},
      {0, 25, 25, 254},
      {50, 51, 49, 0},
      {50, 51, 50, 0},
      {50, 51, 51, 255},
      // Above the high clip the view is white.
      {100, 200, 201, 255},
      {100, 200, 255, 255},
      {0, 25, 26, 255},
      // The clips crossed: below start black, the rest white, no ramp.
      {200, 100, 150, 0},
      {200, 100, 199, 0},
      {200, 100, 200, 255},
      {200, 100, 201, 255},
      // Equal clips make a hard threshold at that value.
      {80, 80, 79, 0},
      {80, 80, 80, 255},
      {80, 80, 81, 255},
      // Clips outside 0..255 shift or cut the ramp.
      {-255, 255, 0, 127},
      {0, 510, 255, 127},
  };
  for (const Case& c : cases) {
    AlphaTable t;
    build_alpha_table(t, c.start, c.end);
    EXPECT_EQ(t.entry[static_cast<size_t>(c.index)], grey_pixel(c.level))
        << "start " << c.start << " end " << c.end << " index " << c.index;
  }
}

TEST(AlphaTable, ExactlyTheListedSpansEndAt254) {
  const std::set<int32_t> listed = {25,  29,  50,  53,  58,  91,  93,  100, 103, 105, 106, 116, 117, 121, 182, 185,
                                    186, 187, 191, 200, 203, 206, 207, 210, 212, 217, 221, 232, 233, 234, 235, 242};
  std::set<int32_t> found;
  for (int32_t span = 1; span <= 255; ++span) {
    // Division first, then multiplication, in double.
    const volatile double q = 255.0 / span;
    const double p = q * span;
    if (static_cast<int>(p) == 254) found.insert(span);
    AlphaTable t;
    build_alpha_table(t, 0, span);
    EXPECT_EQ(t.entry[static_cast<size_t>(span)], grey_pixel(static_cast<uint32_t>(p))) << span;
  }
  EXPECT_EQ(found, listed);
}

TEST(Render, InvertOnlyAt255) {
  struct Case {
    uint8_t invert;
    uint32_t level_of_alpha0, level_of_alpha255;
  };
  const Case cases[] = {{0, 0, 255}, {255, 255, 0}, {254, 0, 255}, {1, 0, 255}};
  for (const Case& c : cases) {
    Image image = hostsim::make_image(2, 1);
    image.pixels = {0x00FFFFFFu, 0xFF000000u};
    RenderRig rig(image);
    rig.record.invert = c.invert;
    rig.render(kRenderWrite);
    EXPECT_EQ(level_of(rig.host.destination().pixels[0]), c.level_of_alpha0) << int(c.invert);
    EXPECT_EQ(level_of(rig.host.destination().pixels[1]), c.level_of_alpha255) << int(c.invert);
  }
}

TEST(Render, ColourBytesNeverChangeTheView) {
  for (int32_t mode : {0, 1}) {
    RenderRig a(alpha_ramp_image(37, 11, 0x00123456u));
    RenderRig b(alpha_ramp_image(37, 11, 0x00ABCDEFu));
    a.record.start = b.record.start = 30;
    a.record.end = b.record.end = 90;
    a.render(mode);
    b.render(mode);
    EXPECT_EQ(a.host.destination(), b.host.destination()) << "mode " << mode;
    EXPECT_NE(a.host.source(), b.host.source());
  }
}

TEST(Render, PreviewAndWriteLeaveTheSamePixels) {
  RenderRig preview(alpha_ramp_image(64, 9)), write(alpha_ramp_image(64, 9));
  for (RenderRig* rig : {&preview, &write}) {
    rig->record.start = 17;
    rig->record.end = 201;
    rig->record.invert = 255;
  }
  preview.render(kRenderPreview);
  write.render(kRenderWrite);
  EXPECT_EQ(preview.host.destination(), write.host.destination());
  AlphaTable t;
  build_alpha_table(t, 17, 201);
  const Image& src = write.host.source();
  for (size_t i = 0; i < src.pixels.size(); ++i)
    ASSERT_EQ(write.host.destination().pixels[i], t.entry[255 - (src.pixels[i] >> 24)]) << i;
}

// The write render computes the levels where it can; whichever way it takes,
// every pixel is the table's entry, for every pair of clips the panel can
// hold, inverted or not, and for clips from stored settings beyond them.
TEST(Render, WriteGivesTheTableEntryForEveryPairOfClips) {
  // Every alpha value twice and a tail that is no multiple of sixteen.
  RenderRig rig(alpha_ramp_image(67, 9));
  const Image& src = rig.host.source();
  std::vector<std::pair<int32_t, int32_t>> clips;
  for (int32_t start = 0; start <= 255; ++start)
    for (int32_t end = start + 1; end <= 255; ++end) clips.emplace_back(start, end);
  for (const auto& stored : {std::pair{-40, 100}, {10, 400}, {-5, 300}, {90, 90}, {200, 20}, {0, 1}})
    clips.push_back(stored);
  AlphaTable t;
  for (const auto& [start, end] : clips) {
    build_alpha_table(t, start, end);
    for (const uint8_t invert : {uint8_t{0}, uint8_t{255}}) {
      rig.record.start = start;
      rig.record.end = end;
      rig.record.invert = invert;
      rig.host.clear_calls();
      rig.render(kRenderWrite);
      const std::vector<uint32_t>& dst = rig.host.destination().pixels;
      for (size_t i = 0; i < src.pixels.size(); ++i) {
        const uint32_t alpha = src.pixels[i] >> 24;
        ASSERT_EQ(dst[i], t.entry[invert == 255 ? 255 - alpha : alpha])
            << "clips " << start << ".." << end << " invert " << int{invert} << " pixel " << i;
      }
    }
  }
#if defined(__SSE2__)
  // The default clips, the view as it opens, take the computed way; with
  // AVX2, so do the five spans that need their exact points corrected one
  // by one, inverted or not.
  build_alpha_table(t, 0, 255);
  LevelFormula formula;
  EXPECT_TRUE(find_level_formula(t.entry.data(), 0, 255, false, formula));
  if (has_avx2()) {
    for (const int32_t span : {105, 187, 210, 221, 235})
      for (const bool inverted : {false, true}) {
        build_alpha_table(t, 20, 20 + span);
        std::array<uint32_t, 256> lookup;
        for (uint32_t a = 0; a < 256; ++a) lookup[a] = t.entry[inverted ? 255 - a : a];
        EXPECT_TRUE(find_level_formula(lookup.data(), 20, 20 + span, inverted, formula)) << "span " << span;
        EXPECT_TRUE(formula.points) << "span " << span;
      }
  }
#endif
}

TEST(Render, HostCallsPerMode) {
  struct Case {
    int32_t mode, width, height;
    uint64_t put_blocks;
    std::vector<int64_t> rect;
  };
  const Case cases[] = {
      {kRenderPreview, 7, 5, 35, {0, 0, 6, 4}},
      {kRenderWrite, 7, 5, 0, {0, 0, 6, 4}},
      {kRenderPreview, 0, 5, 0, {0, 0, -1, 4}},
      {kRenderWrite, 7, 0, 0, {0, 0, 6, -1}},
  };
  for (const Case& c : cases) {
    RenderRig rig(alpha_ramp_image(c.width, c.height));
    rig.render(c.mode);
    const auto& calls = rig.host.calls();
    ASSERT_EQ(calls.size(), c.put_blocks ? 2u : 1u) << c.mode << " " << c.width << "x" << c.height;
    if (c.put_blocks) {
      const hostsim::PutBlockRun& run = calls[0].run;
      EXPECT_EQ(calls[0].op, "host_put_block");
      EXPECT_EQ(run.count, c.put_blocks);
      EXPECT_TRUE(run.row_order);
      EXPECT_TRUE(run.unit_blocks);
      EXPECT_EQ(run.max_x, c.width - 1);
      EXPECT_EQ(run.max_y, c.height - 1);
    }
    EXPECT_EQ(calls.back().op, "host_update_rect");
    EXPECT_EQ(calls.back().args, c.rect);
    EXPECT_TRUE(rig.host.violations().empty());
  }
}

// A second write reads the source again, not the grey the first one left:
// with a ramp between the clips and the view inverted, grey read back as
// alpha would give other levels.
TEST(Render, WriteTwiceEqualsWriteOnce) {
  RenderRig rig(alpha_ramp_image(40, 8));
  rig.record.start = 60;
  rig.record.end = 200;
  rig.record.invert = 255;
  rig.render(kRenderWrite);
  const Image once = rig.host.destination();
  rig.render(kRenderWrite);
  EXPECT_EQ(rig.host.destination(), once);
  AlphaTable t;
  build_alpha_table(t, 60, 200);
  const Image& src = rig.host.source();
  ASSERT_EQ(src.pixels.size(), rig.host.destination().pixels.size());
  for (size_t i = 0; i < src.pixels.size(); ++i)
    ASSERT_EQ(rig.host.destination().pixels[i], t.entry[255 - (src.pixels[i] >> 24)]) << i;
}

TEST(Render, RestorePutsTheSourceBack) {
  RenderRig rig(alpha_ramp_image(16, 16));
  rig.render(kRenderWrite);
  EXPECT_NE(rig.host.destination(), rig.host.source());
  restore_destination(rig.host.record());
  EXPECT_EQ(rig.host.destination(), rig.host.source());
}

}  // namespace
