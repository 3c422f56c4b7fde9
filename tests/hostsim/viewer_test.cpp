#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <tuple>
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
      uint32_t want = high * count - sum > sum - low * count ? high : low;
      if (high * count - sum == sum - low * count && high != low) {
        int64_t around = 0, n = 0;
        for (int64_t y = y0; y < y1; ++y)
          for (int64_t x = std::max<int64_t>(0, x0 - 1); x < std::min<int64_t>(view.width, x1 + 1); ++x, ++n)
            around += level(x, y);
        want = int64_t{high} * n - around > around - int64_t{low} * n ? high : low;
      }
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
// block's mean (on a tie, the one further from the mean of the block widened
// by a column each side; then the low one): worked out here block by block, the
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

namespace {

// The source fitted: a solid soft figure (alpha 255, colour 200) on the left
// of clear ground with one-pixel holes in it, one-pixel specks in the
// ground, and on a solid band of even alpha a one-pixel colour speck. Every
// one stays in the reduced source, its colour and alpha whole, as it does in
// the grey view; each channel alone is reduced as a grey view, keeping them too.
struct SourceShot {
  static constexpr int32_t kWidth = 1920, kHeight = 1080;
  hostsim::Image image = hostsim::make_image(kWidth, kHeight);
  std::vector<std::pair<int32_t, int32_t>> holes, specks;
  SourceShot() {
    const auto order = hostsim::ChannelOrder::rgba();
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        at(x, y) =
            x < kWidth / 2 ? hostsim::host_pixel(order, 200, 150, 100, 255) : hostsim::host_pixel(order, 0, 0, 0, 0);
    for (int32_t y = 40; y < kHeight - 40; y += 97)
      for (int32_t x = 31; x < kWidth / 2 - 40; x += 89) {
        at(x, y) = hostsim::host_pixel(order, 0, 0, 0, 0);
        holes.emplace_back(x, y);
        at(x + kWidth / 2, y) = hostsim::host_pixel(order, 250, 250, 250, 255);
        specks.emplace_back(x + kWidth / 2, y);
      }
  }
  uint32_t& at(int32_t x, int32_t y) { return image.pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)]; }
};

// The shown pixel whose block holds the source pixel x, y.
size_t shown_index(const hostsim::ViewBytes& shown, int32_t x, int32_t y) {
  const auto block = [](int32_t at, int32_t length, int32_t n) {
    int32_t i = static_cast<int32_t>(int64_t{at} * n / length);
    while (i + 1 < n && int64_t{i + 1} * length / n <= at) ++i;
    while (i > 0 && int64_t{i} * length / n > at) --i;
    return i;
  };
  return static_cast<size_t>(block(y, SourceShot::kHeight, shown.height)) * static_cast<size_t>(shown.width) +
         static_cast<size_t>(block(x, SourceShot::kWidth, shown.width));
}

TEST(ViewerPicture, AFittedSourceKeepsEveryOnePixelHoleAndSpeckInColourAndInEachChannel) {
  const SourceShot shot;
  const auto order = hostsim::ChannelOrder::rgba();
  for (const auto& [fit_width, fit_height] : {std::pair{1600, 900}, {1280, 720}, {640, 360}}) {
    const auto shown = hostsim::shrunk_source(shot.image, order, {}, fit_width, fit_height);
    ASSERT_EQ(shown.channels, 4);
    ASSERT_EQ(shown.width, fit_width);
    const auto rgba = [&](size_t i) {
      const auto* p = reinterpret_cast<const uint8_t*>(shown.bytes.data()) + i * 4;
      return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    for (const auto& [x, y] : shot.holes)
      EXPECT_EQ(rgba(shown_index(shown, x, y)), (std::array{0, 0, 0, 0})) << fit_width << " " << x << "," << y;
    for (const auto& [x, y] : shot.specks)
      EXPECT_EQ(rgba(shown_index(shown, x, y)), (std::array{250, 250, 250, 255})) << x;
    // Away from them, each block shows what it is made of.
    EXPECT_EQ(rgba(shown_index(shown, 5, 5)), (std::array{200, 150, 100, 255}));
    EXPECT_EQ(rgba(shown_index(shown, SourceShot::kWidth - 5, 5)), (std::array{0, 0, 0, 0}));
    using C = hostsim::SourceChannel;
    for (const auto& [channel, hole, speck, solid] : {std::tuple{C::kRed, 0, 250, 200},
                                                      {C::kGreen, 0, 250, 150},
                                                      {C::kBlue, 0, 250, 100},
                                                      {C::kAlpha, 0, 255, 255},
                                                      {C::kLuminance, 0, 250, 157}}) {
      const auto one = hostsim::shrunk_source(shot.image, order, {}, fit_width, fit_height, channel);
      ASSERT_EQ(one.channels, 1);
      const auto level = [&](size_t i) { return static_cast<int>(static_cast<uint8_t>(one.bytes[i])); };
      for (const auto& [x, y] : shot.holes) EXPECT_EQ(level(shown_index(one, x, y)), hole);
      for (const auto& [x, y] : shot.specks) EXPECT_EQ(level(shown_index(one, x, y)), speck);
      EXPECT_EQ(level(shown_index(one, 5, 5)), solid);
    }
  }
}

// At 1:1 the source is its own pixels, and a colour speck on even alpha
// stays when shrunk: among pixels of equal alpha the luminance decides.
TEST(ViewerPicture, ASourceAtOneToOneIsItsPixelsAndAColourSpeckOnEvenAlphaStays) {
  SourceShot shot;
  const auto order = hostsim::ChannelOrder::rgba();
  shot.at(100, 500) = hostsim::host_pixel(order, 255, 0, 0, 255);
  const auto whole = hostsim::shrunk_source(shot.image, order, {90, 490, 20, 20}, 0, 0);
  ASSERT_EQ(whole.width, 20);
  const auto* p = reinterpret_cast<const uint8_t*>(whole.bytes.data()) + (10 * 20 + 10) * 4;
  EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array{255, 0, 0, 255}));
  const auto shrunk = hostsim::shrunk_source(shot.image, order, {}, 480, 270);
  const auto* q = reinterpret_cast<const uint8_t*>(shrunk.bytes.data()) + shown_index(shrunk, 100, 500) * 4;
  EXPECT_EQ((std::array<int, 4>{q[0], q[1], q[2], q[3]}), (std::array{255, 0, 0, 255}));
}

}  // namespace

namespace {

// Two versions' views differ where any byte of a pixel does; a region of
// them is the same part of the whole's difference, and views of two sizes
// have none.
TEST(ViewerPicture, TheDifferenceOfTwoViewsIsWhereTheirPixelsDifferWithinTheRegion) {
  hostsim::Image a = hostsim::make_image(40, 30, 0xFF808080u), b = a;
  b.pixels[5 * 40 + 7] = 0xFF818080u;    // one channel by one level
  b.pixels[20 * 40 + 33] = 0xFE808080u;  // alpha alone
  const hostsim::Image whole = hostsim::grey_difference(a, b, {});
  ASSERT_EQ(whole.width, 40);
  size_t white = 0;
  for (const uint32_t p : whole.pixels) white += p == 0xFFFFFFFFu;
  EXPECT_EQ(white, 2u);
  EXPECT_EQ(whole.pixels[5 * 40 + 7], 0xFFFFFFFFu);
  const hostsim::Image part = hostsim::grey_difference(a, b, {30, 15, 10, 10});
  ASSERT_EQ(part.width, 10);
  ASSERT_EQ(part.height, 10);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x)
      EXPECT_EQ(part.pixels[static_cast<size_t>(y * 10 + x)],
                whole.pixels[static_cast<size_t>((15 + y) * 40 + 30 + x)]);
  EXPECT_EQ(hostsim::grey_difference(a, hostsim::make_image(40, 31), {}).width, 0);
}

}  // namespace
