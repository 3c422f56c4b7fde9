#include <gtest/gtest.h>

#include "hostsim/files/viewer_picture.h"

namespace {

// A 4K grey view, white on the left and black on the right, with 2,592
// one-pixel holes in the white and 2,592 one-pixel specks in the black:
// fitted into 1336 x 751, every one of them stays visible.
TEST(ViewerPicture, AFittedViewKeepsEveryOnePixelHoleAndSpeck) {
  constexpr int32_t kWidth = 3840, kHeight = 2160;
  hostsim::Image view = hostsim::make_image(kWidth, kHeight);
  auto grey = [](uint32_t level) { return level * 0x01010101u; };
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      view.pixels[static_cast<size_t>(y * kWidth + x)] = grey(x < kWidth / 2 ? 255 : 0);
  size_t holes = 0, specks = 0;
  for (int32_t y = 17; y < kHeight && holes < 2592; y += 40)
    for (int32_t x = 13; x < kWidth / 2 - 20; x += 37) {
      if (holes == 2592) break;
      view.pixels[static_cast<size_t>(y * kWidth + x)] = grey(0);
      view.pixels[static_cast<size_t>(y * kWidth + x + kWidth / 2)] = grey(255);
      ++holes;
      ++specks;
    }
  ASSERT_EQ(holes, 2592u);
  const hostsim::ViewBytes shown = hostsim::shrunk_view(view, hostsim::ChannelOrder::rgba(), 1336, 751);
  ASSERT_EQ(shown.channels, 1);
  ASSERT_EQ(shown.width, 1335);
  ASSERT_EQ(shown.height, 751);
  size_t black_in_white = 0, white_in_black = 0, other = 0;
  for (int32_t y = 0; y < shown.height; ++y)
    for (int32_t x = 0; x < shown.width; ++x) {
      const auto level = static_cast<uint8_t>(shown.bytes[static_cast<size_t>(y * shown.width + x)]);
      const int64_t x0 = int64_t{x} * kWidth / shown.width, x1 = int64_t{x + 1} * kWidth / shown.width;
      if (x0 < kWidth / 2 && x1 > kWidth / 2) continue;  // a block across the edge between the halves
      const bool left = x0 < kWidth / 2;
      if (left && level == 0) ++black_in_white;
      else if (!left && level == 255) ++white_in_black;
      else if (level != (left ? 255 : 0)) ++other;
    }
  EXPECT_EQ(black_in_white, 2592u);
  EXPECT_EQ(white_in_black, 2592u);
  EXPECT_EQ(other, 0u);
}

}  // namespace
