#include "hostsim/report/matte_regions.h"

#include "hostsim/report/byte_lanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace hostsim {

namespace {

// Half: alpha's top bit, which the pass over the three frames reads eight pixels at a time.
constexpr int kHalf = 128;

// A search's levels: alpha for holes, alpha turned over for specks, so that
// one search finds both. Outside the picture is clear (alpha 0).
struct Levels {
  const AlphaPlane* plane;
  bool turned;
  int at(size_t i) const { return turned ? 255 - plane->alpha[i] : plane->alpha[i]; }
  int at(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= plane->width || y >= plane->height) return turned ? 255 : 0;
    return at(static_cast<size_t>(y) * static_cast<size_t>(plane->width) + static_cast<size_t>(x));
  }
};

// One kind of region: which levels it is below, and how large it may be.
struct Kind {
  bool turned;
  int solid;
  size_t most;
};

Kind hole_kind(const RegionRules& r, size_t n) { return {false, r.solid, n / 4}; }
Kind speck_kind(const RegionRules& r, size_t n) {
  const auto most = static_cast<size_t>(static_cast<double>(n) * r.speck_share);
  return {true, 256 - r.speck_floor, std::max<size_t>(16, most)};
}

// A pixel's marks in the scratch byte: in a region explored whole, in one
// open to the outside (or too large), in a region's ring.
constexpr uint8_t kInside = 1, kOpen = 2, kRing = 4;

void mark(RegionScratch& s, size_t i, uint8_t bit) {
  if (s.seen[i] == 0) s.touched.push_back(i);
  s.seen[i] |= bit;
}

// The pixels that stand alone at half, eight at a time, each handed to
// take: at or above it here and in neither neighbour, or below it here and
// in both.
template <typename Take>
void each_lone_pixel(const AlphaPlane& before, const AlphaPlane& here, const AlphaPlane& after, Take take) {
  const size_t n = here.alpha.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t h = word_at(here.alpha.data() + i), b = word_at(before.alpha.data() + i),
                   a = word_at(after.alpha.data() + i);
    const uint64_t lone = ((h & ~b & ~a) | (~h & b & a)) & kByteTops;
    if (lone == 0) continue;
    for (size_t k = 0; k < 8; ++k)
      if (lone >> (8 * k + 7) & 1u) take(i + k);
  }
  for (; i < n; ++i) {
    const bool h = here.alpha[i] >= kHalf, b = before.alpha[i] >= kHalf, a = after.alpha[i] >= kHalf;
    if ((h && !b && !a) || (!h && b && a)) take(i);
  }
}

bool same_size(const AlphaPlane& before, const AlphaPlane& here, const AlphaPlane& after) {
  const size_t n = here.alpha.size();
  return here.width > 0 && n == static_cast<size_t>(here.width) * static_cast<size_t>(here.height) &&
         before.alpha.size() == n && after.alpha.size() == n && before.width == here.width && after.width == here.width;
}

// Whether a straight line of pixels below kind.solid runs from start, in one
// of the eight directions, to the border or to a pixel known to be open:
// then start's region is open, and the line's pixels are marked so. Most
// seeds on a moving edge lie in the open clear, and this spares a flood
// over it. A line is 8-connected, as regions are.
bool open_by_a_line(const Levels& lv, const Kind& kind, size_t start, RegionScratch& s) {
  const auto w = static_cast<int64_t>(lv.plane->width), h = static_cast<int64_t>(lv.plane->height);
  const int64_t x0 = static_cast<int64_t>(start) % w, y0 = static_cast<int64_t>(start) / w;
  for (int64_t dy = -1; dy <= 1; ++dy)
    for (int64_t dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      int64_t x = x0, y = y0;
      bool out = false;
      for (;; x += dx, y += dy) {
        if (x < 0 || y < 0 || x >= w || y >= h) break;
        const auto i = static_cast<size_t>(y * w + x);
        if (lv.at(i) >= kind.solid) break;
        if (x == 0 || y == 0 || x + 1 == w || y + 1 == h || (s.seen[i] & kOpen)) {
          out = true;
          break;
        }
      }
      if (!out) continue;
      for (int64_t ax = x0, ay = y0; ax != x || ay != y; ax += dx, ay += dy)
        mark(s, static_cast<size_t>(ay * w + ax), kOpen);
      return true;
    }
  return false;
}

// The region of start: its pixels below kind.solid, 8-connected, into
// region. False, with them all marked open, once it reaches the border, a
// region known to, or more pixels than kind.most. The region list is the
// search's queue.
bool explore(const Levels& lv, const Kind& kind, size_t start, RegionScratch& s, std::vector<size_t>& region) {
  const auto w = static_cast<int64_t>(lv.plane->width), h = static_cast<int64_t>(lv.plane->height);
  region.assign(1, start);
  mark(s, start, kInside);
  bool open = false;
  for (size_t next = 0; next < region.size() && !open; ++next) {
    const auto i = static_cast<int64_t>(region[next]);
    const int64_t x = i % w, y = i / w;
    // Now and then a straight line out from the region's newest pixels: a
    // pocket that winds out to the open clear ends there, not at the border.
    if (x == 0 || y == 0 || x + 1 == w || y + 1 == h || region.size() > kind.most ||
        (next % 32 == 31 && open_by_a_line(lv, kind, region[next], s))) {
      open = true;
      break;
    }
    for (int64_t dy = -1; dy <= 1 && !open; ++dy)
      for (int64_t dx = -1; dx <= 1; ++dx) {
        const auto j = static_cast<size_t>(i + dy * w + dx);
        if (lv.at(j) >= kind.solid) continue;
        if (s.seen[j] & kOpen) {
          open = true;
          break;
        }
        if (s.seen[j] & kInside) continue;
        mark(s, j, kInside);
        region.push_back(j);
      }
  }
  if (open)
    for (const size_t i : region) s.seen[i] |= kOpen;
  return !open;
}

// The solid pixels round a region: those two pixels from it (a gap whose
// edge softens by a pixel in the next frame still lines up with them), or,
// when they are too few, those one and two pixels from it.
struct Ring {
  std::vector<size_t> near, far;
};

Ring ring_of(const Levels& lv, const Kind& kind, const std::vector<size_t>& region, RegionScratch& s) {
  const auto w = static_cast<int64_t>(lv.plane->width), h = static_cast<int64_t>(lv.plane->height);
  // Whether pixel (x, y) has a neighbour, itself within the picture, marked with bit, up to reach away.
  auto near_to = [&](int64_t x, int64_t y, int64_t reach, uint8_t bit) {
    for (int64_t dy = -reach; dy <= reach; ++dy)
      for (int64_t dx = -reach; dx <= reach; ++dx)
        if (x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h &&
            (s.seen[static_cast<size_t>((y + dy) * w + x + dx)] & bit))
          return true;
    return false;
  };
  std::vector<size_t> all;
  for (const size_t i : region) {
    const int64_t x = static_cast<int64_t>(i) % w, y = static_cast<int64_t>(i) / w;
    for (int64_t dy = -2; dy <= 2; ++dy)
      for (int64_t dx = -2; dx <= 2; ++dx) {
        if (x + dx < 0 || y + dy < 0 || x + dx >= w || y + dy >= h) continue;
        const auto j = static_cast<size_t>((y + dy) * w + x + dx);
        if ((s.seen[j] & (kInside | kRing)) || lv.at(j) < kind.solid) continue;
        mark(s, j, kRing);
        all.push_back(j);
      }
  }
  Ring ring;
  for (const size_t j : all)
    (near_to(static_cast<int64_t>(j) % w, static_cast<int64_t>(j) / w, 1, kInside) ? ring.near : ring.far).push_back(j);
  // Another region may share these pixels: the marks were for this ring alone.
  for (const size_t j : all) s.seen[j] &= static_cast<uint8_t>(~kRing);
  return ring;
}

// The middle of values, which it reorders.
double median_of(std::vector<int>& values) {
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  return *mid;
}

// The level of the matte round a region and its spread: the median, and
// the median distance from it as a standard deviation.
struct Surround {
  double level = 0, spread = 0;
};

Surround surround_of(const Levels& lv, const Ring& ring) {
  std::vector<int> levels;
  for (const auto* part : {&ring.near, &ring.far})
    for (const size_t i : *part) levels.push_back(lv.at(i));
  if (levels.empty()) return {};
  const double middle = median_of(levels);
  for (int& v : levels) v = static_cast<int>(std::abs(v - middle));
  return {middle, 1.4826 * median_of(levels)};
}

// Whether the region's deepest pixel lies further below the matte round it
// than that matte's grain goes: grain times its spread.
bool deeper_than_grain(const Levels& lv, const std::vector<size_t>& region, const Surround& around, double grain) {
  int deepest = 255;
  for (const size_t i : region) deepest = std::min(deepest, lv.at(i));
  return around.level - deepest > grain * around.spread;
}

using Points = std::vector<std::pair<int32_t, int32_t>>;

// At most `most` of the pixels, evenly spread, as positions.
Points sampled(const std::vector<size_t>& pixels, int32_t width, size_t most) {
  Points out;
  const size_t step = std::max<size_t>(1, (pixels.size() + most - 1) / most);
  for (size_t k = 0; k < pixels.size(); k += step)
    out.emplace_back(static_cast<int32_t>(pixels[k] % static_cast<size_t>(width)),
                     static_cast<int32_t>(pixels[k] / static_cast<size_t>(width)));
  return out;
}

// The offsets up to reach each way, nearest first, made once a size.
const Points& offsets_to(int32_t reach, RegionScratch& s) {
  if (s.offsets_reach == reach) return s.offsets;
  s.offsets.clear();
  for (int32_t dy = -reach; dy <= reach; ++dy)
    for (int32_t dx = -reach; dx <= reach; ++dx) s.offsets.emplace_back(dx, dy);
  std::stable_sort(s.offsets.begin(), s.offsets.end(), [](const auto& a, const auto& b) {
    return a.first * a.first + a.second * a.second < b.first * b.first + b.second * b.second;
  });
  s.offsets_reach = reach;
  return s.offsets;
}

// The quarter of the ring round the region's middle each ring point is in
// (a quarter follows the shape on its side of the region).
std::vector<uint8_t> quarters_of(const Points& region, const Points& ring, std::array<size_t, 4>& points) {
  double cx = 0, cy = 0;
  for (const auto& [x, y] : region) cx += x, cy += y;
  cx /= static_cast<double>(region.size()), cy /= static_cast<double>(region.size());
  std::vector<uint8_t> quarter(ring.size());
  points.fill(0);
  for (size_t i = 0; i < ring.size(); ++i) {
    const double dx = ring[i].first - cx, dy = ring[i].second - cy;
    quarter[i] = static_cast<uint8_t>(std::abs(dx) >= std::abs(dy) ? (dx >= 0 ? 0 : 2) : (dy >= 0 ? 1 : 3));
    ++points[quarter[i]];
  }
  return quarter;
}

// How well the ring lines up in the other frame, over the offsets nearest
// first: the most of its points solid at any offset, and for each quarter
// the nearest offset where the most of its points are. Each count stops as
// soon as it cannot beat its best, so that an offset that lines up badly
// costs a few points.
struct LineUp {
  size_t best = 0;
  std::array<size_t, 4> quarter_best{}, quarter_at{}, quarter_points{};
};

LineUp line_up(const Levels& other, const Kind& kind, const Points& region, const Points& ring, const Points& offsets) {
  LineUp u;
  const std::vector<uint8_t> quarter = quarters_of(region, ring, u.quarter_points);
  std::array<std::vector<size_t>, 4> in;  // the ring's points of each quarter
  for (size_t i = 0; i < ring.size(); ++i) in[quarter[i]].push_back(i);
  std::array<size_t, 5> after{};  // the points in the quarters after each
  for (size_t q = 4; q-- > 0;) after[q] = after[q + 1] + in[q].size();
  for (size_t k = 0; k < offsets.size(); ++k) {
    const auto [dx, dy] = offsets[k];
    size_t total = 0;
    for (size_t q = 0; q < 4; ++q) {
      size_t hits = 0, left = in[q].size();
      for (const size_t i : in[q]) {
        if (hits + left <= u.quarter_best[q] && total + hits + left + after[q + 1] <= u.best) break;
        hits += other.at(ring[i].first + dx, ring[i].second + dy) >= kind.solid;
        --left;
      }
      total += hits;
      if (hits > u.quarter_best[q]) u.quarter_best[q] = hits, u.quarter_at[q] = k;
    }
    u.best = std::max(u.best, total);
  }
  return u;
}

// Whether at least needed of the points, moved by (dx, dy), meet the test in
// the other frame; it stops as soon as the answer is known.
template <typename Test>
bool at_least(const Points& points, int32_t dx, int32_t dy, size_t needed, Test test) {
  size_t hits = 0, left = points.size();
  for (const auto& [x, y] : points) {
    if (hits >= needed) return true;
    if (hits + left < needed) return false;
    hits += test(x + dx, y + dy);
    --left;
  }
  return hits >= needed;
}

// Whether the other frame has the region, up to reach away. It is there
// when half of it is below solid at an offset where its solid ring lines up
// about as well as anywhere (a gap that moves with the shape, a ball in
// flight): nearly as well, a sixteenth of the ring past its first sixteen
// points, so that a gap whose edge changes a little still lines up; a
// one-pixel hole's ring of sixteen must line up whole, so that a crease,
// whose line crosses it, never takes it. And it is there when a quarter of
// it is below solid where one quarter of the ring lines up, nearest no
// motion: the space two shapes close round as they pass follows neither
// one alone. Where the ring lines up everywhere alike, in a solid core, the
// nearest such offset is no motion at all, and a new hole finds solid matte.
bool found_in(const Levels& other, const Kind& kind, const Points& region, const Points& ring, const Points& offsets) {
  auto solid = [&](int32_t x, int32_t y) { return other.at(x, y) >= kind.solid; };
  auto clear = [&](int32_t x, int32_t y) { return !solid(x, y); };
  const LineUp u = line_up(other, kind, region, ring, offsets);
  for (size_t q = 0; q < 4; ++q) {
    const auto [dx, dy] = offsets[u.quarter_at[q]];
    if (u.quarter_points[q] > 0 && u.quarter_best[q] * 4 >= u.quarter_points[q] * 3 &&
        at_least(region, dx, dy, (region.size() + 3) / 4, clear))
      return true;
  }
  const size_t slack = ring.size() > 16 ? (ring.size() - 16) / 16 : 0, enough = u.best > slack ? u.best - slack : 0;
  for (const auto& [dx, dy] : offsets)
    if (at_least(ring, dx, dy, enough, solid) && at_least(region, dx, dy, (region.size() + 1) / 2, clear)) return true;
  return false;
}

// The region's box, its pixels below half, and the coverage it takes from the matte round it.
MatteRegion region_box(const Levels& lv, const std::vector<size_t>& region, const Surround& around) {
  const auto w = static_cast<size_t>(lv.plane->width);
  MatteRegion r{0, lv.plane->width, lv.plane->height, -1, -1, 0};
  for (const size_t i : region) {
    const auto x = static_cast<int32_t>(i % w), y = static_cast<int32_t>(i / w);
    const int level = lv.at(i);
    r.pixels += level < kHalf;
    r.coverage += std::max(0.0, around.level - level) / 255.0;
    r.x0 = std::min(r.x0, x), r.x1 = std::max(r.x1, x), r.y0 = std::min(r.y0, y), r.y1 = std::max(r.y1, y);
  }
  return r;
}

// The new regions of one kind: those that a pixel standing alone at half,
// on the region's side of it, starts.
std::vector<MatteRegion> new_of_kind(const AlphaPlane& before, const AlphaPlane& here, const AlphaPlane& after,
                                     const Kind& kind, const RegionRules& rules, RegionScratch& s) {
  std::vector<MatteRegion> found;
  if (!same_size(before, here, after)) return found;
  s.seeds.clear();
  each_lone_pixel(before, here, after, [&](size_t i) {
    if ((here.alpha[i] >= kHalf) == kind.turned) s.seeds.push_back(i);
  });
  if (s.seeds.empty()) return found;
  if (s.seen.size() != here.alpha.size()) s.seen.assign(here.alpha.size(), 0);
  const Levels lv{&here, kind.turned}, earlier{&before, kind.turned}, later{&after, kind.turned};
  const auto reach =
      std::max<int32_t>(8, static_cast<int32_t>(std::lround(std::max(here.width, here.height) * rules.motion)));
  std::vector<size_t> region;
  for (const size_t seed : s.seeds) {
    if (s.seen[seed] & (kInside | kOpen)) continue;
    if (open_by_a_line(lv, kind, seed, s) || !explore(lv, kind, seed, s, region)) continue;
    const Ring ring = ring_of(lv, kind, region, s);
    const Surround around = surround_of(lv, ring);
    if (!deeper_than_grain(lv, region, around, rules.grain)) continue;
    std::vector<size_t> lined_up = ring.far;
    if (lined_up.size() < 8) lined_up.insert(lined_up.end(), ring.near.begin(), ring.near.end());
    const Points points = sampled(region, here.width, 128), ring_points = sampled(lined_up, here.width, 64);
    const Points& offsets = offsets_to(reach, s);
    if (found_in(earlier, kind, points, ring_points, offsets) || found_in(later, kind, points, ring_points, offsets))
      continue;
    found.push_back(region_box(lv, region, around));
  }
  for (const size_t i : s.touched) s.seen[i] = 0;
  s.touched.clear();
  return found;
}

}  // namespace

std::vector<MatteRegion> new_holes(const AlphaPlane& before, const AlphaPlane& here, const AlphaPlane& after,
                                   const RegionRules& rules, RegionScratch& scratch) {
  return new_of_kind(before, here, after, hole_kind(rules, here.alpha.size()), rules, scratch);
}

std::vector<MatteRegion> new_specks(const AlphaPlane& before, const AlphaPlane& here, const AlphaPlane& after,
                                    const RegionRules& rules, RegionScratch& scratch) {
  return new_of_kind(before, here, after, speck_kind(rules, here.alpha.size()), rules, scratch);
}

MatteRegion lone_change(const AlphaPlane& before, const AlphaPlane& here, const AlphaPlane& after) {
  MatteRegion r{0, here.width, here.height, -1, -1};
  if (!same_size(before, here, after)) return r;
  const auto w = static_cast<size_t>(here.width);
  each_lone_pixel(before, here, after, [&](size_t i) {
    const auto x = static_cast<int32_t>(i % w), y = static_cast<int32_t>(i / w);
    ++r.pixels;
    r.x0 = std::min(r.x0, x), r.x1 = std::max(r.x1, x), r.y0 = std::min(r.y0, y), r.y1 = std::max(r.y1, y);
  });
  return r;
}

uint64_t outline_pixels(const AlphaPlane& plane) {
  const auto w = static_cast<size_t>(plane.width), h = static_cast<size_t>(plane.height);
  if (w == 0 || h == 0 || plane.alpha.size() != w * h) return 0;
  const uint8_t* a = plane.alpha.data();
  auto light = [&](size_t x, size_t y) { return a[y * w + x] >= kHalf; };
  auto edge = [&](size_t x, size_t y) -> uint64_t {
    if (!light(x, y)) return 0;
    return (x > 0 && !light(x - 1, y)) || (x + 1 < w && !light(x + 1, y)) || (y > 0 && !light(x, y - 1)) ||
           (y + 1 < h && !light(x, y + 1));
  };
  uint64_t n = 0;
  for (size_t y = 0; y < h; ++y) {
    if (y == 0 || y + 1 == h || w < 10) {
      for (size_t x = 0; x < w; ++x) n += edge(x, y);
      continue;
    }
    // The inner pixels eight at a time: light, and not light all round.
    const uint8_t *row = a + y * w, *up = row - w, *down = row + w;
    n += edge(0, y);
    size_t x = 1;
    while (x + 9 <= w) {
      uint64_t counts = 0;
      for (int k = 0; k < kMostByteCounts && x + 9 <= w; ++k, x += 8) {
        const uint64_t all_round = word_at(row + x - 1) & word_at(row + x + 1) & word_at(up + x) & word_at(down + x);
        counts += top_bit_flags(word_at(row + x) & ~all_round);
      }
      n += byte_count_sum(counts);
    }
    for (; x < w; ++x) n += edge(x, y);
  }
  return n;
}

}  // namespace hostsim
