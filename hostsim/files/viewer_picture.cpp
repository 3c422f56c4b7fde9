#include "hostsim/files/viewer_picture.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "hostsim/files/band_pool.h"

namespace hostsim {

Image viewer_picture(const Image& view, const ChannelOrder& channel_position, bool checker) {
  Image out = make_image(view.width, view.height);
  for (int32_t y = 0; y < view.height; ++y) {
    for (int32_t x = 0; x < view.width; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(view.width) + static_cast<size_t>(x);
      auto rgba = rgba_of(view.pixels[i], channel_position);
      if (checker) {
        const unsigned square = ((x / 8) + (y / 8)) % 2 == 0 ? 0xCCu : 0x99u;
        const unsigned a = rgba[3];
        for (int c = 0; c < 3; ++c)
          rgba[static_cast<size_t>(c)] =
              static_cast<uint8_t>((rgba[static_cast<size_t>(c)] * a + square * (255 - a) + 127) / 255);
      }
      out.pixels[i] = host_pixel(ChannelOrder::rgba(), rgba[0], rgba[1], rgba[2], 255);
    }
  }
  return out;
}

Image grey_difference(const Image& a, const Image& b, Region region) {
  if (a.width != b.width || a.height != b.height || a.width == 0 || a.height == 0) return Image{};
  const Region in = clipped_region(a, region);
  Image out = make_image(in.width, in.height);
  for (int32_t y = 0; y < in.height; ++y) {
    const size_t from = static_cast<size_t>(in.y + y) * static_cast<size_t>(a.width) + static_cast<size_t>(in.x);
    uint32_t* to = out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(in.width);
    for (int32_t x = 0; x < in.width; ++x)
      to[x] = a.pixels[from + static_cast<size_t>(x)] == b.pixels[from + static_cast<size_t>(x)] ? 0xFF000000u
                                                                                                 : 0xFFFFFFFFu;
  }
  return out;
}

Image rgba_picture(const Image& image, const ChannelOrder& channel_position) {
  Image out = make_image(image.width, image.height);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const auto c = rgba_of(image.pixels[i], channel_position);
    out.pixels[i] = host_pixel(ChannelOrder::rgba(), c[0], c[1], c[2], c[3]);
  }
  return out;
}

Region clipped_region(const Image& image, Region r) {
  const int64_t x0 = std::clamp<int64_t>(r.x, 0, image.width), y0 = std::clamp<int64_t>(r.y, 0, image.height);
  const int64_t x1 = std::clamp<int64_t>(int64_t{r.x} + r.width, 0, image.width);
  const int64_t y1 = std::clamp<int64_t>(int64_t{r.y} + r.height, 0, image.height);
  if (r.width <= 0 || r.height <= 0 || x1 <= x0 || y1 <= y0) return Region{0, 0, image.width, image.height};
  return Region{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                static_cast<int32_t>(y1 - y0)};
}

namespace {

// The offsets into the image's bytes of the nearest pixel of the region for
// each pixel shown: each column's within a row, and each row's start.
struct Samples {
  std::vector<size_t> columns, rows;
};

Samples nearest_samples(const Image& image, Region in, int32_t width, int32_t height) {
  Samples s{std::vector<size_t>(static_cast<size_t>(width)), std::vector<size_t>(static_cast<size_t>(height))};
  for (int32_t x = 0; x < width; ++x)
    s.columns[static_cast<size_t>(x)] = static_cast<size_t>(in.x + int64_t{x} * in.width / width) * 4;
  for (int32_t y = 0; y < height; ++y)
    s.rows[static_cast<size_t>(y)] =
        static_cast<size_t>(in.y + int64_t{y} * in.height / height) * static_cast<size_t>(image.width) * 4;
  return s;
}

// The size the region is shown at: shrunk to fit, never enlarged.
void fit_size(Region in, int32_t fit_width, int32_t fit_height, ViewBytes& shown) {
  double shrink = 1.0;
  if (fit_width > 0 && fit_height > 0)
    shrink = std::min({1.0, static_cast<double>(fit_width) / in.width, static_cast<double>(fit_height) / in.height});
  shown.width = std::max(1, static_cast<int32_t>(in.width * shrink));
  shown.height = std::max(1, static_cast<int32_t>(in.height * shrink));
}

// The first source column (or row) of each of the n pixels shown of a span
// of length pixels from start, and the end of the last: block i is
// [bounds[i], max(bounds[i] + 1, bounds[i + 1])). Worked out once a picture,
// not once a pixel, so that the inner loop has no division in it.
std::vector<int64_t> block_bounds(int32_t start, int32_t length, int32_t n) {
  std::vector<int64_t> bounds(static_cast<size_t>(n) + 1);
  for (int32_t i = 0; i <= n; ++i) bounds[static_cast<size_t>(i)] = start + int64_t{i} * length / n;
  return bounds;
}

// The view's pixels with red, green and blue equal, as one test on a word:
// the red byte spread over every channel but alpha.
struct GreyTest {
  unsigned red_shift;
  uint32_t colour_mask;  // the red, green and blue bytes of a word
  // Spread by shifts, not by a multiplication: 32-bit lanes have no
  // multiplication before SSE4.1, and the loops are vectorised for SSE2.
  uint32_t off(uint32_t word, uint32_t level) const {
    return (word ^ (level | level << 8 | level << 16 | level << 24)) & colour_mask;
  }
};

GreyTest grey_test(const ChannelOrder& order) {
  const uint32_t red = host_pixel(order, 0xFF, 0, 0, 0), alpha = host_pixel(order, 0, 0, 0, 0xFF);
  return GreyTest{static_cast<unsigned>(std::countr_zero(red)), ~alpha};
}

// The extremes and the sum of the levels in a block's rows, for each source
// column of the region, and one column more that no block takes (low 255,
// high and sum 0), so that a block reads its last column without a branch.
// Levels are bytes, and so are the extremes: the loops then take sixteen
// columns an instruction, where 32-bit lanes took four. The sum is 16 bits
// while a block has rows few enough for it (Sum), else 32.
template <typename Sum>
struct ColumnStats {
  std::vector<uint8_t> levels, low, high;
  std::vector<Sum> sum;
  explicit ColumnStats(size_t n) : levels(n), low(n + 1, 255), high(n + 1, 0), sum(n + 1, 0) {}
};

// The levels of n pixels into levels; false when one of them is not grey.
// The test is copied in, and the pointers are restrict: a byte store may
// alias anything, and the loop is vectorised only when nothing can.
bool row_levels(const uint32_t* __restrict p, size_t n, GreyTest test, uint8_t* __restrict levels) {
  uint32_t colour = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t level = (p[i] >> test.red_shift) & 0xFFu;
    colour |= test.off(p[i], level);
    levels[i] = static_cast<uint8_t>(level);
  }
  return colour == 0;
}

// The rows j0 to j1 of the region added up, column by column: the first
// row's levels taken as they are, the others folded in. False when a pixel
// of the rows is not grey.
template <typename Sum>
bool add_rows(const Image& view, const GreyTest& test, Region in, int64_t j0, int64_t j1, ColumnStats<Sum>& s) {
  const auto n = static_cast<size_t>(in.width);
  uint8_t* const levels = s.levels.data();
  uint8_t* const low = s.low.data();
  uint8_t* const high = s.high.data();
  Sum* const sum = s.sum.data();
  for (int64_t j = j0; j < j1; ++j) {
    const uint32_t* p =
        view.pixels.data() + static_cast<size_t>(j) * static_cast<size_t>(view.width) + static_cast<size_t>(in.x);
    if (!row_levels(p, n, test, levels)) return false;
    if (j == j0) {
      std::copy(levels, levels + n, low);
      std::copy(levels, levels + n, high);
      std::copy(levels, levels + n, sum);
      continue;
    }
    for (size_t i = 0; i < n; ++i) {
      low[i] = std::min(low[i], levels[i]);
      high[i] = std::max(high[i], levels[i]);
      sum[i] = static_cast<Sum>(sum[i] + levels[i]);
    }
  }
  return true;
}

// Where each pixel shown takes its block: the block bounds, columns and
// rows, and the whole columns every block has.
struct Blocks {
  std::vector<int64_t> columns, rows;
  size_t k = 0;
  size_t width = 0;
};

// A block whose two extremes lie as far from its mean as each other (any
// block of two pixels that differ: a one-pixel speck in one, say) lets its
// surroundings decide: of the two, the one further from the mean of the
// block widened by the column on each side of it within the region, whose
// sums over the block's rows are at hand. A speck in black keeps its white,
// a hole in white its black; the low one when that ties too.
template <typename Sum>
uint8_t tied_level(const ColumnStats<Sum>& s, size_t first, size_t columns, uint32_t rows, uint32_t low,
                   uint32_t high) {
  const size_t from = first > 0 ? first - 1 : first;
  const size_t to = std::min(first + columns + 1, s.levels.size());
  int64_t sum = 0;
  for (size_t i = from; i < to; ++i) sum += s.sum[i];
  // Signed: the columns beside may hold levels beyond the block's extremes.
  const auto count = static_cast<int64_t>((to - from) * rows);
  return static_cast<uint8_t>(high * count - sum > sum - low * count ? high : low);
}

// Shrunk, the blocks partition the region, each k or k + 1 columns wide.
// A block row's rows are added column by column first; then each block takes
// its k columns and, without a branch, the one more where it has it: loops
// of one or two pixels whose length varies from block to block cost more in
// mispredicted branches than the pixels do. Block rows y0 to y1 are done,
// into to (row y0 first); false when a pixel of them is not grey.
template <typename Sum>
bool reduce_rows(const Image& view, const GreyTest& test, Region in, const Blocks& b, size_t y0, size_t y1,
                 uint8_t* to) {
  ColumnStats<Sum> s(static_cast<size_t>(in.width));
  for (size_t y = y0; y < y1; ++y) {
    if (!add_rows(view, test, in, b.rows[y], b.rows[y + 1], s)) return false;
    const auto block_rows = static_cast<uint32_t>(b.rows[y + 1] - b.rows[y]);
    for (size_t c = 0; c < b.width; ++c) {
      const auto a = static_cast<size_t>(b.columns[c] - in.x);
      const bool wide = static_cast<size_t>(b.columns[c + 1] - b.columns[c]) > b.k;
      uint32_t low = wide ? s.low[a + b.k] : 255u, high = wide ? s.high[a + b.k] : 0u, sum = wide ? s.sum[a + b.k] : 0u;
      for (size_t i = a; i < a + b.k; ++i) {
        low = std::min<uint32_t>(low, s.low[i]);
        high = std::max<uint32_t>(high, s.high[i]);
        sum += s.sum[i];
      }
      const uint32_t count = static_cast<uint32_t>(b.k + (wide ? 1 : 0)) * block_rows;
      // Compared as sums: high - mean against mean - low.
      const uint32_t above = high * count - sum, below = sum - low * count;
      uint8_t level = static_cast<uint8_t>(above > below ? high : low);
      if (above == below && high != low) [[unlikely]]
        level = tied_level(s, a, b.k + (wide ? 1 : 0), block_rows, low, high);
      *to++ = level;
    }
  }
  return true;
}

// The rows of the tallest block: while a column's sum over them cannot pass
// 16 bits, the sums are kept in 16.
bool short_blocks(const Blocks& b) {
  int64_t most = 0;
  for (size_t y = 0; y + 1 < b.rows.size(); ++y) most = std::max(most, b.rows[y + 1] - b.rows[y]);
  return most * 255 <= 0xFFFF;
}

// How many bands of block rows a reduction is split into: one for a small
// region, and where the build has no threads.
size_t band_count(Region in, int32_t height) {
  const int64_t pixels = int64_t{in.width} * in.height;
  if (pixels < (int64_t{1} << 19)) return 1;
  return std::min({band_threads(), static_cast<size_t>(height), static_cast<size_t>(pixels >> 18)});
}

// A grey view reduced so that nothing that stands out of its surroundings
// vanishes: each pixel shown takes, of the block of the view it covers, the
// extreme further from the block's mean (its surroundings decide a tie). A
// one-pixel hole in white keeps its black, a speck in black its white; an
// even block keeps its level. False,
// the bytes unfinished, when a pixel of the region is not grey: the view is
// then shown in colour. A large region is reduced in bands of block rows at
// once, on the kept threads of band_pool.h: the live view waits for it.
bool reduce_grey(const Image& view, const GreyTest& test, Region in, int32_t width, int32_t height, uint8_t* to) {
  const Blocks b{block_bounds(in.x, in.width, width), block_bounds(in.y, in.height, height),
                 static_cast<size_t>(in.width / width), static_cast<size_t>(width)};
  const size_t bands = band_count(in, height), rows = static_cast<size_t>(height);
  std::vector<char> grey(bands, 1);
  const bool sums16 = short_blocks(b);
  run_bands(bands, [&](size_t i) {
    const size_t y0 = rows * i / bands, y1 = rows * (i + 1) / bands;
    grey[i] = sums16 ? reduce_rows<uint16_t>(view, test, in, b, y0, y1, to + y0 * b.width)
                     : reduce_rows<uint32_t>(view, test, in, b, y0, y1, to + y0 * b.width);
  });
  return std::all_of(grey.begin(), grey.end(), [](char g) { return g != 0; });
}

bool all_grey(const uint8_t* bytes, const Samples& s, size_t r, size_t g, size_t b) {
  for (const size_t row : s.rows)
    for (const size_t column : s.columns) {
      const uint8_t* p = bytes + row + column;
      if (p[r] != p[g] || p[g] != p[b]) return false;
    }
  return true;
}

// The nearest pixel of each one shown, as RGBA; alpha as it is, or opaque.
void nearest_rgba(const uint8_t* bytes, const Samples& s, const ChannelOrder& order, bool keep_alpha, uint8_t* to) {
  const auto r = static_cast<size_t>(order[0]), g = static_cast<size_t>(order[1]), b = static_cast<size_t>(order[2]);
  const auto a = static_cast<size_t>(order[3]);
  for (const size_t row : s.rows)
    for (const size_t column : s.columns) {
      const uint8_t* p = bytes + row + column;
      *to++ = p[r];
      *to++ = p[g];
      *to++ = p[b];
      *to++ = keep_alpha ? p[a] : 255;
    }
}

}  // namespace

ViewBytes shrunk_view(const Image& view, const ChannelOrder& order, Region region, int32_t fit_width,
                      int32_t fit_height) {
  ViewBytes shown;
  if (view.width == 0 || view.height == 0) {
    shown.channels = 1;
    return shown;
  }
  const Region in = clipped_region(view, region);
  fit_size(in, fit_width, fit_height, shown);
  const auto r = static_cast<size_t>(order[0]), g = static_cast<size_t>(order[1]), b = static_cast<size_t>(order[2]);
  const Samples s = nearest_samples(view, in, shown.width, shown.height);
  const auto* bytes = reinterpret_cast<const uint8_t*>(view.pixels.data());
  const auto count = s.columns.size() * s.rows.size();
  // Reduced, the grey test rides along the pass over every pixel; else the
  // pixels shown are tested first.
  if (shown.width < in.width || shown.height < in.height) {
    shown.channels = 1;
    shown.bytes.assign(count, '\0');
    if (reduce_grey(view, grey_test(order), in, shown.width, shown.height,
                    reinterpret_cast<uint8_t*>(shown.bytes.data())))
      return shown;
  } else if (all_grey(bytes, s, r, g, b)) {
    shown.channels = 1;
    shown.bytes.assign(count, '\0');
    auto* to = reinterpret_cast<uint8_t*>(shown.bytes.data());
    for (const size_t row : s.rows)
      for (const size_t column : s.columns) *to++ = bytes[row + column + r];
    return shown;
  }
  shown.channels = 4;
  shown.bytes.assign(count * 4, '\0');
  nearest_rgba(bytes, s, order, false, reinterpret_cast<uint8_t*>(shown.bytes.data()));
  return shown;
}

namespace {

// One channel of the region as a grey picture of its own (the level in red,
// green and blue, opaque), to be reduced as the grey view is.
Image channel_picture(const Image& image, const ChannelOrder& order, Region in, SourceChannel channel) {
  Image out = make_image(in.width, in.height);
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.pixels.data());
  const auto r = static_cast<size_t>(order[0]), g = static_cast<size_t>(order[1]), b = static_cast<size_t>(order[2]);
  const auto a = static_cast<size_t>(order[3]);
  const size_t only = channel == SourceChannel::kRed     ? r
                      : channel == SourceChannel::kGreen ? g
                      : channel == SourceChannel::kBlue  ? b
                                                         : a;
  for (int32_t y = 0; y < in.height; ++y) {
    const uint8_t* p =
        bytes + (static_cast<size_t>(in.y + y) * static_cast<size_t>(image.width) + static_cast<size_t>(in.x)) * 4;
    uint32_t* to = out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(in.width);
    for (int32_t x = 0; x < in.width; ++x, p += 4) {
      const uint8_t level = channel == SourceChannel::kLuminance ? luminance_of(p[r], p[g], p[b]) : p[only];
      to[x] = host_pixel(order, level, level, level, 255);
    }
  }
  return out;
}

// How far a pixel stands out of its block, to be compared as a pair: its
// alpha's distance from the block's mean, then its luminance's, each times
// the block's count, so that no division is made.
struct Distance {
  int64_t alpha = -1, luminance = -1;
  bool operator>(const Distance& o) const { return alpha != o.alpha ? alpha > o.alpha : luminance > o.luminance; }
  bool operator==(const Distance&) const = default;
};

// A picture's bytes and where its channels lie, for walking its blocks.
struct Pixels {
  const uint8_t* bytes;
  size_t stride, r, g, b, a;
  const uint8_t* at(int64_t x, int64_t y) const {
    return bytes + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
  }
  int64_t luminance(const uint8_t* p) const { return luminance_of(p[r], p[g], p[b]); }
};

// A block of the picture: columns x0 to x1, rows y0 to y1, ends excluded.
struct Block {
  int64_t x0, x1, y0, y1;
};

// A block's alphas and luminances added up, and its count: each sum is the
// mean times the count.
struct Sums {
  int64_t alpha = 0, luminance = 0, count = 0;
  Distance of(const Pixels& px, const uint8_t* p) const {
    return {std::abs(p[px.a] * count - alpha), std::abs(px.luminance(p) * count - luminance)};
  }
};

Sums sums_of(const Pixels& px, Block k) {
  Sums s;
  for (int64_t y = k.y0; y < k.y1; ++y)
    for (int64_t x = k.x0; x < k.x1; ++x) {
      const uint8_t* p = px.at(x, y);
      s.alpha += p[px.a];
      s.luminance += px.luminance(p);
    }
  s.count = (k.x1 - k.x0) * (k.y1 - k.y0);
  return s;
}

// Of a block's pixels that stand out as far as each other (a one-pixel
// speck in a block of two, say), the one further from the mean of the block
// grown by a pixel on each side within the region: its surroundings decide.
const uint8_t* tie_pixel(const Pixels& px, Block k, const Sums& block, Distance most, Region in) {
  const Block grown{std::max<int64_t>(in.x, k.x0 - 1), std::min<int64_t>(int64_t{in.x} + in.width, k.x1 + 1),
                    std::max<int64_t>(in.y, k.y0 - 1), std::min<int64_t>(int64_t{in.y} + in.height, k.y1 + 1)};
  const Sums around = sums_of(px, grown);
  const uint8_t* best = nullptr;
  Distance farthest;
  for (int64_t y = k.y0; y < k.y1; ++y)
    for (int64_t x = k.x0; x < k.x1; ++x) {
      const uint8_t* p = px.at(x, y);
      if (!(block.of(px, p) == most)) continue;  // not one of the tied
      const Distance d = around.of(px, p);
      if (best == nullptr || d > farthest) farthest = d, best = p;
    }
  return best;
}

// The block's pixel that stands out most, as RGBA into to.
void block_extreme(const Pixels& px, Block k, Region in, uint8_t* to) {
  const Sums block = sums_of(px, k);
  const uint8_t* best = px.at(k.x0, k.y0);
  Distance most;
  bool tied = false;
  for (int64_t y = k.y0; y < k.y1; ++y)
    for (int64_t x = k.x0; x < k.x1; ++x) {
      const uint8_t* p = px.at(x, y);
      const Distance d = block.of(px, p);
      if (d > most) most = d, best = p, tied = false;
      else if (d == most && std::memcmp(p, best, 4) != 0) tied = true;
    }
  if (tied) [[unlikely]]
    best = tie_pixel(px, k, block, most, in);
  to[0] = best[px.r];
  to[1] = best[px.g];
  to[2] = best[px.b];
  to[3] = best[px.a];
}

// The source's colour reduced block by block to the pixel that stands out
// most, in bands at once as the grey view is.
void reduce_colour(const Image& image, const ChannelOrder& order, Region in, int32_t width, int32_t height,
                   uint8_t* to) {
  const std::vector<int64_t> columns = block_bounds(in.x, in.width, width),
                             rows = block_bounds(in.y, in.height, height);
  const Pixels px{reinterpret_cast<const uint8_t*>(image.pixels.data()),
                  static_cast<size_t>(image.width) * 4,
                  static_cast<size_t>(order[0]),
                  static_cast<size_t>(order[1]),
                  static_cast<size_t>(order[2]),
                  static_cast<size_t>(order[3])};
  const size_t bands = band_count(in, height);
  const auto w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  run_bands(bands, [&](size_t band) {
    for (size_t y = h * band / bands; y < h * (band + 1) / bands; ++y)
      for (size_t x = 0; x < w; ++x)
        block_extreme(
            px,
            Block{columns[x], std::max(columns[x] + 1, columns[x + 1]), rows[y], std::max(rows[y] + 1, rows[y + 1])},
            in, to + (y * w + x) * 4);
  });
}

}  // namespace

ViewBytes shrunk_source(const Image& image, const ChannelOrder& order, Region region, int32_t fit_width,
                        int32_t fit_height, SourceChannel channel) {
  ViewBytes shown;
  if (image.width == 0 || image.height == 0) return shown;
  const Region in = clipped_region(image, region);
  if (channel != SourceChannel::kColour)
    return shrunk_view(channel_picture(image, order, in, channel), order, Region{}, fit_width, fit_height);
  fit_size(in, fit_width, fit_height, shown);
  shown.bytes.assign(static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height) * 4, '\0');
  auto* to = reinterpret_cast<uint8_t*>(shown.bytes.data());
  if (shown.width < in.width || shown.height < in.height) {
    reduce_colour(image, order, in, shown.width, shown.height, to);
    return shown;
  }
  const Samples s = nearest_samples(image, in, shown.width, shown.height);
  nearest_rgba(reinterpret_cast<const uint8_t*>(image.pixels.data()), s, order, true, to);
  return shown;
}

}  // namespace hostsim
