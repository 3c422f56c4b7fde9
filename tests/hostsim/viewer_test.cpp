#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "hostsim/files/pack_bits.h"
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
  // One pixel in colour near the bottom, where the last band of rows is
  // reduced: the whole view is shown in colour.
  view.pixels[static_cast<size_t>((kHeight - 3) * kWidth + 5)] = 0xFF0000FFu;
  EXPECT_EQ(hostsim::shrunk_view(view, hostsim::ChannelOrder::rgba(), 1336, 751).channels, 4);
}

}  // namespace

namespace {

// The pixels of the view shrunk to fit w x h that are not, of the block they
// cover, the extreme further from the block's mean (the low one on a tie),
// worked out the plain way; all of them when the view is not shown grey.
size_t wrongly_reduced(const hostsim::Image& view, int32_t w, int32_t h) {
  const auto shown = hostsim::shrunk_view(view, hostsim::ChannelOrder::rgba(), w, h);
  if (shown.channels != 1) return shown.bytes.size();
  const auto level = [&](int64_t x, int64_t y) { return view.pixels[static_cast<size_t>(y * view.width + x)] & 0xFFu; };
  const auto bounds = [](int64_t length, int64_t n, int64_t i) { return i * length / n; };
  size_t wrong = 0;
  for (int64_t j = 0; j < shown.height; ++j)
    for (int64_t i = 0; i < shown.width; ++i) {
      const int64_t x0 = bounds(view.width, shown.width, i), y0 = bounds(view.height, shown.height, j);
      const int64_t x1 = std::max(x0 + 1, bounds(view.width, shown.width, i + 1));
      const int64_t y1 = std::max(y0 + 1, bounds(view.height, shown.height, j + 1));
      uint32_t low = 255, high = 0, sum = 0;
      for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x) {
          low = std::min(low, level(x, y));
          high = std::max(high, level(x, y));
          sum += level(x, y);
        }
      const auto count = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
      const uint32_t want = high * count - sum > sum - low * count ? high : low;
      if (static_cast<uint8_t>(shown.bytes[static_cast<size_t>(j * shown.width + i)]) != want) ++wrong;
    }
  return wrong;
}

hostsim::Image cropped(const hostsim::Image& image, hostsim::Region r) {
  hostsim::Image out = hostsim::make_image(r.width, r.height);
  for (int32_t y = 0; y < r.height; ++y)
    for (int32_t x = 0; x < r.width; ++x)
      out.pixels[static_cast<size_t>(y * r.width + x)] =
          image.pixels[static_cast<size_t>((r.y + y) * image.width + r.x + x)];
  return out;
}

// Each pixel shown is, of the block it covers, the extreme further from the
// block's mean (the low one on a tie): worked out here block by block, the
// plain way, and compared at shrinks where blocks are one or two columns
// wide, two or three, and more, with rows the same; on a view small enough
// to be reduced in one band and on one reduced in several at once; and with
// blocks so tall (one row of 360) that a column's sum passes 16 bits.
TEST(ViewerPicture, AShrunkGreyViewTakesEachBlocksFurtherExtreme) {
  struct Case {
    int32_t width, height;
    std::vector<std::pair<int32_t, int32_t>> fits;
  };
  const Case cases[] = {
      {640, 360, {{600, 350}, {427, 240}, {321, 181}, {250, 140}, {200, 113}, {97, 61}, {2, 1}}},
      {1280, 720, {{1041, 586}, {427, 240}}},
  };
  std::mt19937 random(11);
  for (const Case& c : cases) {
    hostsim::Image view = hostsim::make_image(c.width, c.height);
    for (uint32_t& p : view.pixels) p = (random() % 4 == 0 ? random() & 0xFFu : (random() % 2) * 255u) * 0x01010101u;
    for (const auto& [w, h] : c.fits) EXPECT_EQ(wrongly_reduced(view, w, h), 0u) << "shrunk to fit " << w << "x" << h;
  }
  // One hole in white, the whole view one block: its columns' sums pass 16
  // bits, and the hole is what the pixel shows.
  hostsim::Image white = hostsim::make_image(640, 360);
  std::fill(white.pixels.begin(), white.pixels.end(), 0xFFFFFFFFu);
  white.pixels[static_cast<size_t>(200 * 640 + 300)] = 0xFF000000u;
  EXPECT_EQ(wrongly_reduced(white, 2, 1), 0u);
}

// A region of the view is shown exactly as that part cut out would be, at
// any size, grey or in colour; a region beyond the image is cut to it.

TEST(ViewerPicture, ARegionIsShownAsThePartCutOut) {
  hostsim::Image view = hostsim::make_image(300, 200);
  for (size_t i = 0; i < view.pixels.size(); ++i) view.pixels[i] = ((i * 37 + i / 300 * 11) & 0xFFu) * 0x01010101u;
  hostsim::Image colour = view;
  colour.pixels[static_cast<size_t>(120 * 300 + 150)] = 0xFF0000FFu;
  struct Case {
    hostsim::Region region;
    int32_t fit_width, fit_height;
  };
  const Case cases[] = {{{0, 0, 300, 200}, 97, 61},
                        {{40, 30, 200, 120}, 64, 64},
                        {{40, 30, 200, 120}, 0, 0},
                        {{299, 199, 1, 1}, 5, 5},
                        {{100, 100, 150, 90}, 149, 89}};
  for (const hostsim::Image* image : {&view, &colour})
    for (const Case& c : cases) {
      const auto part =
          hostsim::shrunk_view(*image, hostsim::ChannelOrder::rgba(), c.region, c.fit_width, c.fit_height);
      const auto whole =
          hostsim::shrunk_view(cropped(*image, c.region), hostsim::ChannelOrder::rgba(), c.fit_width, c.fit_height);
      EXPECT_EQ(part.width, whole.width);
      EXPECT_EQ(part.channels, whole.channels);
      EXPECT_EQ(part.bytes, whole.bytes) << c.region.x << "," << c.region.y << " fit " << c.fit_width;
    }
  // The colour pixel makes the regions that hold it colour, the others stay grey.
  EXPECT_EQ(hostsim::shrunk_view(colour, hostsim::ChannelOrder::rgba(), {100, 100, 150, 90}, 60, 60).channels, 4);
  EXPECT_EQ(hostsim::shrunk_view(colour, hostsim::ChannelOrder::rgba(), {0, 0, 100, 100}, 60, 60).channels, 1);
  const auto beyond = hostsim::shrunk_view(view, hostsim::ChannelOrder::rgba(), {250, 150, 500, 500}, 0, 0);
  EXPECT_EQ(beyond.width, 50);
  EXPECT_EQ(beyond.height, 50);
}

// PackBits read back as the page reads it; empty when a header would run
// past the end or 128 (never written) appears.
std::vector<uint8_t> unpacked(const std::string& packed) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < packed.size();) {
    const auto h = static_cast<uint8_t>(packed[i++]);
    const size_t n = h < 128 ? h + 1u : 257u - h;
    if (h == 128 || i + (h < 128 ? n : 1) > packed.size()) return {};
    if (h < 128) {
      out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                 packed.begin() + static_cast<std::ptrdiff_t>(i + n));
      i += n;
    } else {
      out.insert(out.end(), n, static_cast<uint8_t>(packed[i++]));
    }
  }
  return out;
}

// Runs and literals across the 128-byte limit of a header, pairs inside
// literals, grain: each packs to what unpacks to itself, grain grows by no
// more than a header in 128 bytes, a matte's black and white runs shrink.
TEST(ViewerPicture, AGreyViewPacksAndUnpacksToItself) {
  std::mt19937 random(7);
  const auto grain = [&](size_t n) {
    std::vector<uint8_t> b(n);
    for (uint8_t& v : b) v = static_cast<uint8_t>(random());
    return b;
  };
  const auto run = [](size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); };
  const auto joined = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> b;
    for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  };
  const std::vector<uint8_t> pairs = {1, 1, 2, 3, 3, 4, 5, 5, 6, 6, 7, 8, 8, 9};
  const std::vector<std::vector<uint8_t>> cases = {
      {},
      {42},
      run(2, 0),
      run(3, 255),
      run(128, 0),
      run(129, 0),
      run(300, 255),
      grain(127),
      grain(128),
      grain(129),
      grain(1000),
      pairs,
      joined({grain(5), run(3, 9), grain(200)}),
      joined({run(1041 * 40, 0), grain(77), run(2000, 255), {0, 0}, grain(130), run(1041, 0)}),
  };
  for (const auto& bytes : cases) {
    std::string packed;
    hostsim::append_pack_bits(bytes.data(), bytes.size(), packed);
    EXPECT_EQ(unpacked(packed), bytes) << bytes.size() << " bytes";
    EXPECT_LE(packed.size(), bytes.size() + (bytes.size() + 127) / 128) << bytes.size() << " bytes";
  }
  std::string packed = "kept";
  const auto matte = joined({run(100000, 0), grain(500), run(50000, 255)});
  hostsim::append_pack_bits(matte.data(), matte.size(), packed);
  EXPECT_EQ(packed.substr(0, 4), "kept");
  EXPECT_LT(packed.size(), 4u + 3000u);
  EXPECT_EQ(unpacked(packed.substr(4)), matte);
}

}  // namespace
