#include "hostsim/report/frame_bytes.h"

#include <algorithm>
#include <array>
#include <bit>

#include "hostsim/report/drawn_view.h"

namespace hostsim {

std::vector<uint8_t> SpareBytes::take(size_t n) {
  std::vector<uint8_t> b;
  {
    RunLock lock(mutex_);
    if (!spare_.empty()) b = std::move(spare_.back()), spare_.pop_back();
  }
  b.resize(n);
  return b;
}

void SpareBytes::give(std::vector<uint8_t> b) {
  if (b.empty()) return;
  RunLock lock(mutex_);
  if (spare_.size() < kMostSpare) spare_.push_back(std::move(b));
}

// The bytes, its buffers the spare ones, from whole pixels, so that the
// loop is vectorised: alpha is byte 3 of every host pixel, the top byte of
// the pixel's word on this little-endian machine, and red the byte the
// channel order gives. (In bands on the host's kept threads it was slower:
// they wait behind the run's readers and writers.)
FrameBytes frame_bytes(const Image& source, const Image& view, const ChannelOrder& order, SpareBytes& spare) {
  if (source.pixels.size() != view.pixels.size()) return FrameBytes{};
  const size_t n = view.pixels.size();
  FrameBytes b{{view.width, view.height, spare.take(n)}, spare.take(n)};
  const auto red = static_cast<unsigned>(std::countr_zero(host_pixel(order, 0xFF, 0, 0, 0)));
  const uint32_t *s = source.pixels.data(), *v = view.pixels.data();
  uint8_t *alpha = b.alpha.alpha.data(), *grey = b.grey.data();
  for (size_t i = 0; i < n; ++i) {
    alpha[i] = static_cast<uint8_t>(s[i] >> 24);
    grey[i] = static_cast<uint8_t>(v[i] >> red);
  }
  return b;
}

// The grey view at most max_width wide, nearest pixel, for its thumbnail:
// the picture is made small first, so that the thumbnail costs little.
Image small_grey(const FrameBytes& b, const ChannelOrder& order, int32_t max_width) {
  const int32_t width = b.alpha.width, height = b.alpha.height;
  if (width <= 0 || height <= 0) return Image{};
  const int32_t w = std::min(width, max_width), h = std::max(1, static_cast<int32_t>(int64_t{height} * w / width));
  Image image = make_image(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t from = static_cast<size_t>(int64_t{y} * height / h) * static_cast<size_t>(width) +
                          static_cast<size_t>(int64_t{x} * width / w);
      const uint8_t g = b.grey[from];
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          host_pixel(order, g, g, g, 255);
    }
  return image;
}

// Whether the view was drawn inverted: a pixel of the most alpha drawn
// darker than one of the least. A matte of one alpha tells nothing: not inverted.
bool drawn_inverted(const FrameBytes& b, const MatteStats& s) {
  int lo = 0, hi = 255;
  while (lo < 256 && s.histogram[static_cast<size_t>(lo)] == 0) ++lo;
  while (hi >= 0 && s.histogram[static_cast<size_t>(hi)] == 0) --hi;
  if (lo >= hi) return false;
  const std::vector<uint8_t>& alpha = b.alpha.alpha;
  const size_t n = alpha.size();
  size_t at_lo = n, at_hi = n;
  for (size_t i = 0; i < n && (at_lo == n || at_hi == n); ++i) {
    if (alpha[i] == lo && at_lo == n) at_lo = i;
    if (alpha[i] == hi && at_hi == n) at_hi = i;
  }
  return b.grey[at_hi] < b.grey[at_lo];
}

FrameBytes drawn_frame_bytes(const Image& source, int32_t low, int32_t high, bool inverted) {
  const size_t n = source.pixels.size();
  // The level of each alpha once, not of each pixel.
  std::array<uint8_t, 256> level{};
  for (int32_t a = 0; a < 256; ++a) level[static_cast<size_t>(a)] = drawn_level(inverted ? 255 - a : a, low, high);
  FrameBytes b{{source.width, source.height, std::vector<uint8_t>(n)}, std::vector<uint8_t>(n)};
  const auto* bytes = reinterpret_cast<const uint8_t*>(source.pixels.data());
  uint8_t* alpha = b.alpha.alpha.data();
  for (size_t i = 0; i < n; ++i) {
    alpha[i] = bytes[i * 4 + 3];  // alpha is byte 3 of every host pixel
    b.grey[i] = level[alpha[i]];
  }
  return b;
}

}  // namespace hostsim
