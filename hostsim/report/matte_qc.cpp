#include "hostsim/report/matte_qc.h"

#include <array>
#include <cmath>

namespace hostsim {

uint8_t drawn_level(int32_t a, int32_t low, int32_t high) {
  const int64_t span = int64_t{high} - low;
  if (a < low) return 0;
  if (a > high || span == 0) return 255;
  const double q = 255.0 / static_cast<double>(span);
  return static_cast<uint8_t>(q * static_cast<double>(int64_t{a} - low));
}

DrawnView drawn_view(const Image& view, const ChannelOrder& channel_position) {
  DrawnView d{{view.width, view.height, std::vector<bool>(view.pixels.size())}};
  std::vector<bool> light(view.pixels.size());
  for (size_t i = 0; i < view.pixels.size(); ++i) {
    const auto c = rgba_of(view.pixels[i], channel_position);
    const bool black = c[0] == 0 && c[1] == 0 && c[2] == 0, white = c[0] == 255 && c[1] == 255 && c[2] == 255;
    d.black.bits[i] = black;
    d.black_pixels += black;
    d.white_pixels += white;
    light[i] = c[0] >= 128;
  }
  const auto w = static_cast<size_t>(view.width), n = light.size();
  for (size_t i = 0; i < n; ++i) {
    if (!light[i]) continue;
    const size_t x = i % w;
    d.outline_pixels += (x > 0 && !light[i - 1]) || (x + 1 < w && !light[i + 1]) || (i >= w && !light[i - w]) ||
                        (i + w < n && !light[i + w]);
  }
  return d;
}

namespace {

// The pixels side by side with pixel i that are set in mask and not yet in
// seen, marked seen and pushed.
void spread(const PixelMask& mask, size_t i, std::vector<bool>& seen, std::vector<size_t>& stack) {
  const auto w = static_cast<size_t>(mask.width), n = mask.bits.size();
  const size_t x = i % w;
  auto visit = [&](size_t j) {
    if (mask.bits[j] && !seen[j]) {
      seen[j] = true;
      stack.push_back(j);
    }
  };
  if (x > 0) visit(i - 1);
  if (x + 1 < w) visit(i + 1);
  if (i >= w) visit(i - w);
  if (i + w < n) visit(i + w);
}

}  // namespace

PixelMask enclosed(const PixelMask& black) {
  const auto w = static_cast<size_t>(black.width), h = static_cast<size_t>(black.height);
  std::vector<bool> outside(black.bits.size());
  std::vector<size_t> stack;
  auto seed = [&](size_t i) {
    if (black.bits[i] && !outside[i]) {
      outside[i] = true;
      stack.push_back(i);
    }
  };
  for (size_t x = 0; x < w; ++x) {
    seed(x);
    if (h > 0) seed((h - 1) * w + x);
  }
  for (size_t y = 0; y < h; ++y) {
    seed(y * w);
    if (w > 0) seed(y * w + w - 1);
  }
  while (!stack.empty()) {
    const size_t i = stack.back();
    stack.pop_back();
    spread(black, i, outside, stack);
  }
  PixelMask inside{black.width, black.height, std::vector<bool>(black.bits.size())};
  for (size_t i = 0; i < black.bits.size(); ++i) inside.bits[i] = black.bits[i] && !outside[i];
  return inside;
}

std::vector<HoleRegion> new_holes(const PixelMask& here, const PixelMask& before, const PixelMask& after) {
  std::vector<HoleRegion> holes;
  if (before.bits.size() != here.bits.size() || after.bits.size() != here.bits.size()) return holes;
  const auto w = static_cast<size_t>(here.width);
  std::vector<bool> seen(here.bits.size());
  std::vector<size_t> stack;
  for (size_t start = 0; start < here.bits.size(); ++start) {
    if (!here.bits[start] || seen[start]) continue;
    seen[start] = true;
    stack.push_back(start);
    HoleRegion r{0, here.width, here.height, -1, -1};
    uint64_t fresh = 0;
    while (!stack.empty()) {
      const size_t i = stack.back();
      stack.pop_back();
      ++r.pixels;
      fresh += !before.bits[i] && !after.bits[i];
      const auto x = static_cast<int32_t>(i % w), y = static_cast<int32_t>(i / w);
      r.x0 = std::min(r.x0, x), r.y0 = std::min(r.y0, y), r.x1 = std::max(r.x1, x), r.y1 = std::max(r.y1, y);
      spread(here, i, seen, stack);
    }
    if (fresh * 2 > r.pixels) holes.push_back(r);
  }
  return holes;
}

bool fit_parabola(const std::vector<std::pair<int, double>>& points, std::array<double, 3>& coefficients) {
  if (points.size() < 3) return false;
  // The normal equations, solved by Cramer's rule.
  std::array<double, 5> s{};  // sums of t^0 .. t^4
  std::array<double, 3> r{};  // sums of c t^0 .. c t^2
  for (const auto& [t, c] : points) {
    double p = 1;
    for (size_t k = 0; k < 5; ++k, p *= t) {
      s[k] += p;
      if (k < 3) r[k] += c * p;
    }
  }
  auto det = [](const std::array<double, 3>& a, const std::array<double, 3>& b, const std::array<double, 3>& c) {
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  };
  const std::array<double, 3> c0{s[0], s[1], s[2]}, c1{s[1], s[2], s[3]}, c2{s[2], s[3], s[4]};
  const double d = det(c0, c1, c2);  // the matrix is symmetric: columns and rows alike
  if (std::abs(d) < 1e-9) return false;
  coefficients = {det(r, c1, c2) / d, det(c0, r, c2) / d, det(c0, c1, r) / d};
  return true;
}

}  // namespace hostsim
