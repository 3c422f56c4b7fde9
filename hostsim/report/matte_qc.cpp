#include "hostsim/report/matte_qc.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace hostsim {

uint8_t drawn_level(int32_t a, int32_t low, int32_t high) {
  const int64_t span = int64_t{high} - low;
  if (a < low) return 0;
  if (a > high || span == 0) return 255;
  const double q = 255.0 / static_cast<double>(span);
  return static_cast<uint8_t>(q * static_cast<double>(int64_t{a} - low));
}

namespace {

// The light pixels with a dark one side by side: the rows between the first
// and the last, their inner pixels without a branch; the image's border
// pixels one by one.
uint64_t outline_of(const std::vector<uint8_t>& light, int32_t width, int32_t height) {
  const auto w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  auto at = [&](size_t x, size_t y) { return light[y * w + x]; };
  auto edge = [&](size_t x, size_t y) -> uint64_t {
    if (!at(x, y)) return 0;
    return (x > 0 && !at(x - 1, y)) || (x + 1 < w && !at(x + 1, y)) || (y > 0 && !at(x, y - 1)) ||
           (y + 1 < h && !at(x, y + 1));
  };
  uint64_t n = 0;
  for (size_t y = 0; y < h; ++y) {
    if (y == 0 || y + 1 == h || w < 3) {
      for (size_t x = 0; x < w; ++x) n += edge(x, y);
      continue;
    }
    const uint8_t *row = light.data() + y * w, *up = row - w, *down = row + w;
    n += edge(0, y) + edge(w - 1, y);
    uint64_t inner = 0;
    for (size_t x = 1; x + 1 < w; ++x) inner += row[x] & (1u ^ (row[x - 1] & row[x + 1] & up[x] & down[x]));
    n += inner;
  }
  return n;
}

// The first pixel from i on that is clear here and in neither neighbour,
// eight at a time; n when there is none.
size_t next_candidate(const PixelMask& here, const PixelMask& before, const PixelMask& after, size_t i) {
  const size_t n = here.bits.size();
  for (; i + 8 <= n; i += 8) {
    uint64_t a, b, c;
    std::memcpy(&a, here.bits.data() + i, 8);
    std::memcpy(&b, before.bits.data() + i, 8);
    std::memcpy(&c, after.bits.data() + i, 8);
    if ((a & ~b & ~c) != 0) break;
  }
  for (; i < n; ++i)
    if (here.bits[i] && !before.bits[i] && !after.bits[i]) return i;
  return n;
}

}  // namespace

namespace {

constexpr uint8_t kInside = 1, kOutside = 2;  // of a region explored whole; of one that reaches the border

// Explores the clear region of pixel start: its pixels, box and how many of
// them are clear in this frame alone, marked kInside in seen. Once it
// reaches the border, or a region known to, it stops: every pixel it met is
// marked kOutside, and it returns false.
bool explore(const PixelMask& here, const PixelMask& before, const PixelMask& after, size_t start,
             std::vector<uint8_t>& seen, HoleRegion& r, uint64_t& fresh) {
  const auto w = static_cast<size_t>(here.width), h = static_cast<size_t>(here.height), n = here.bits.size();
  std::vector<size_t> met{start}, stack{start};
  seen[start] = kInside;
  r = HoleRegion{0, here.width, here.height, -1, -1};
  fresh = 0;
  auto outside = [&] {
    for (const size_t i : met) seen[i] = kOutside;
    return false;
  };
  while (!stack.empty()) {
    const size_t i = stack.back();
    stack.pop_back();
    const size_t x = i % w, y = i / w;
    if (x == 0 || y == 0 || x + 1 == w || y + 1 == h) return outside();
    ++r.pixels;
    fresh += !before.bits[i] && !after.bits[i];
    r.x0 = std::min(r.x0, static_cast<int32_t>(x)), r.y0 = std::min(r.y0, static_cast<int32_t>(y));
    r.x1 = std::max(r.x1, static_cast<int32_t>(x)), r.y1 = std::max(r.y1, static_cast<int32_t>(y));
    for (const size_t j : {i - 1, i + 1, i - w, i + w}) {
      if (j >= n || !here.bits[j]) continue;
      if (seen[j] == kOutside) return outside();
      if (seen[j] == 0) {
        seen[j] = kInside;
        met.push_back(j);
        stack.push_back(j);
      }
    }
  }
  return true;
}

}  // namespace

std::vector<HoleRegion> new_holes(const PixelMask& here, const PixelMask& before, const PixelMask& after) {
  std::vector<HoleRegion> holes;
  const size_t n = here.bits.size();
  if (before.bits.size() != n || after.bits.size() != n || here.width <= 0) return holes;
  std::vector<uint8_t> seen;
  for (size_t i = next_candidate(here, before, after, 0); i < n; i = next_candidate(here, before, after, i + 1)) {
    if (seen.empty()) seen.assign(n, 0);
    if (seen[i]) continue;
    HoleRegion r;
    uint64_t fresh = 0;
    // A region that reaches the border is left marked seen: it is none.
    if (explore(here, before, after, i, seen, r, fresh) && fresh * 2 > r.pixels) holes.push_back(r);
  }
  return holes;
}

void drawn_grey(const uint8_t* grey, int32_t width, int32_t height, bool inverted, DrawnView& d,
                std::vector<uint8_t>& light) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  d.clear.width = width;
  d.clear.height = height;
  d.clear.bits.resize(n);
  light.resize(n);
  uint8_t* clear = d.clear.bits.data();
  uint8_t* lit = light.data();
  const uint8_t clear_level = inverted ? 255 : 0;
  uint64_t blacks = 0, whites = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t g = grey[i];
    clear[i] = g == clear_level;
    blacks += g == 0;
    whites += g == 255;
    lit[i] = g >= 128;
  }
  d.black_pixels = blacks;
  d.white_pixels = whites;
  d.outline_pixels = outline_of(light, width, height);
}

HoleRegion lone_change(const PixelMask& here, const PixelMask& before, const PixelMask& after) {
  HoleRegion r{0, here.width, here.height, -1, -1};
  const auto w = static_cast<size_t>(here.width);
  if (before.bits.size() != here.bits.size() || after.bits.size() != here.bits.size() || w == 0) return r;
  for (size_t y = 0, i = 0; y < static_cast<size_t>(here.height); ++y) {
    int32_t first = -1, last = -1;
    uint64_t n = 0;
    for (size_t x = 0; x < w; ++x, ++i) {
      const uint8_t h = here.bits[i], b = before.bits[i], a = after.bits[i];
      const bool lone = (h & ~b & ~a & 1u) | (~h & b & a & 1u);
      n += lone;
      if (lone) last = static_cast<int32_t>(x), first = first < 0 ? last : first;
    }
    if (n == 0) continue;
    r.pixels += n;
    r.x0 = std::min(r.x0, first), r.x1 = std::max(r.x1, last);
    r.y0 = std::min(r.y0, static_cast<int32_t>(y)), r.y1 = static_cast<int32_t>(y);
  }
  return r;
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
