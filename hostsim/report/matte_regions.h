// The regions a frame's matte opens or leaves that its neighbours have not:
// holes (clear pixels the solid matte encloses) and specks (small islands
// of matte in the clear). They are judged on the source's alpha, never on
// the picture drawn, so that the clips and the inversion change nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace hostsim {

// A frame's alpha, a byte a pixel, row after row.
struct AlphaPlane {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> alpha;
};

// Where something is: its pixels and the box round them.
struct MatteRegion {
  uint64_t pixels = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive
  // The coverage it takes (a hole) or adds (a speck): its depth below the
  // matte round it, summed over its pixels, in whole pixels.
  double coverage = 0;
  bool operator==(const MatteRegion&) const = default;
};

// When a region counts. "Half" is alpha 128: a hole's pixels are below it
// and a speck's at or above it, as the view at the default clips shows them.
struct RegionRules {
  int solid = 191;              // a hole is enclosed by alpha of at least this (three quarters)
  int speck_floor = 32;         // a speck is an island of alpha of at least this (an eighth) in what is below it
  double grain = 6;             // a region's depth beyond the matte round it, in that matte's own spreads
  double speck_share = 0.0005;  // a speck's most pixels, as a share of the picture's
  double motion = 1.0 / 32;     // how far a neighbour is searched for the same region, a share of the longest side
  bool operator==(const RegionRules&) const = default;
};

// Scratch storage a run of frames reuses: one byte a pixel, and the
// search's offsets for the last size.
struct RegionScratch {
  std::vector<uint8_t> seen;
  std::vector<size_t> touched, seeds;
  std::vector<std::pair<int32_t, int32_t>> offsets;
  int32_t offsets_reach = -1;
};

// The new holes of here: regions of alpha below solid, 8-connected (a
// diagonal touch of the outside is the outside), that reach neither the
// border nor a quarter of the picture, whose deepest pixel is below half
// and further below the matte round them than that matte's grain goes, and
// that neither before nor after has at the same place once each is lined
// up for the motion (a gap that moves with the shape is none). All three
// are one size. Only regions with a pixel below half here and at or above
// it in both neighbours are looked at, so that a frame without one costs a
// pass over the three.
std::vector<MatteRegion> new_holes(const AlphaPlane& before, const AlphaPlane& here, const AlphaPlane& after,
                                   const RegionRules& rules, RegionScratch& scratch);

// The new specks of here: the same of the matte turned over, islands of
// alpha of at least speck_floor in what is below it, at most speck_share of
// the picture large, with a pixel at half or more.
std::vector<MatteRegion> new_specks(const AlphaPlane& before, const AlphaPlane& here, const AlphaPlane& after,
                                    const RegionRules& rules, RegionScratch& scratch);

// The pixels that stand alone at half: at or above it here and in neither
// neighbour, or below it here and in both; their count and box.
MatteRegion lone_change(const AlphaPlane& before, const AlphaPlane& here, const AlphaPlane& after);

// The light pixels (alpha at half or more) with a darker one side by side:
// the length of the matte's outline, in pixels.
uint64_t outline_pixels(const AlphaPlane& plane);

}  // namespace hostsim
