#include "hostsim/files/viewer_picture.h"

#include <algorithm>
#include <vector>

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

// A grey view reduced so that nothing that stands out of its surroundings
// vanishes: each pixel shown takes, of the block of the view it covers, the
// extreme further from the block's mean. A one-pixel hole in white keeps its
// black, a speck in black its white; an even block keeps its level.
void reduce_grey(const Image& view, size_t r, Region in, int32_t width, int32_t height, uint8_t* to) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(view.pixels.data());
  const auto stride = static_cast<size_t>(view.width) * 4;
  for (int32_t y = 0; y < height; ++y) {
    const int64_t y0 = in.y + int64_t{y} * in.height / height;
    const int64_t y1 = std::max(y0 + 1, in.y + int64_t{y + 1} * in.height / height);
    for (int32_t x = 0; x < width; ++x) {
      const int64_t x0 = in.x + int64_t{x} * in.width / width;
      const int64_t x1 = std::max(x0 + 1, in.x + int64_t{x + 1} * in.width / width);
      unsigned low = 255, high = 0, sum = 0;
      for (int64_t j = y0; j < y1; ++j) {
        const uint8_t* p = bytes + static_cast<size_t>(j) * stride + static_cast<size_t>(x0) * 4 + r;
        for (int64_t i = x0; i < x1; ++i, p += 4) {
          low = std::min<unsigned>(low, *p);
          high = std::max<unsigned>(high, *p);
          sum += *p;
        }
      }
      const auto count = static_cast<unsigned>((y1 - y0) * (x1 - x0));
      // Compared as sums: high - mean against mean - low.
      *to++ = static_cast<uint8_t>(high * count - sum > sum - low * count ? high : low);
    }
  }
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
  const bool grey = all_grey(bytes, s, r, g, b);
  shown.channels = grey ? 1 : 4;
  shown.bytes.assign(s.columns.size() * s.rows.size() * static_cast<size_t>(shown.channels), '\0');
  auto* to = reinterpret_cast<uint8_t*>(shown.bytes.data());
  if (!grey) {
    nearest_rgba(bytes, s, order, false, to);
  } else if (shown.width < in.width || shown.height < in.height) {
    reduce_grey(view, r, in, shown.width, shown.height, to);
  } else {
    for (const size_t row : s.rows)
      for (const size_t column : s.columns) *to++ = bytes[row + column + r];
  }
  return shown;
}

ViewBytes shrunk_source(const Image& image, const ChannelOrder& order, Region region, int32_t fit_width,
                        int32_t fit_height) {
  ViewBytes shown;
  if (image.width == 0 || image.height == 0) return shown;
  const Region in = clipped_region(image, region);
  fit_size(in, fit_width, fit_height, shown);
  const Samples s = nearest_samples(image, in, shown.width, shown.height);
  shown.bytes.assign(s.columns.size() * s.rows.size() * 4, '\0');
  nearest_rgba(reinterpret_cast<const uint8_t*>(image.pixels.data()), s, order, true,
               reinterpret_cast<uint8_t*>(shown.bytes.data()));
  return shown;
}

}  // namespace hostsim
