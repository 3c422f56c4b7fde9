// The write render's faster way, where the machine has SSE2: sixteen pixels
// at a time (thirty-two with AVX2), each grey level computed from the clips
// with 16-bit integer arithmetic instead of looked up. It is taken only
// when, for every one of the 256 alpha values, it gives exactly the pixel
// the lookup holds. Five spans (105, 187, 210, 221 and 235), whose
// double-precision ramp falls just short of some of its exact points and not
// of others, need per-point corrections, which only the AVX2 way makes:
// without it they keep the lookup, as do clips the panel cannot hold.
#pragma once

#include <cstddef>
#include <cstdint>

// With t = max((a ^ flip) - start, 0) and x = 255 t, level(a) is
//   ((x -sat bias) * magic >> 16) >> shift, less 1 where t is top,
// saturated at 255: the ramp's floor(x / span) in 16-bit lanes, its exact
// points lowered where the double ramp lands just below them. With points,
// x is first lowered by lowered[(x >> key_shift) & 15]: at an exact point
// (x a multiple of the span) that lowers the level by one, elsewhere, by
// no more than the least remainder there, it changes nothing.
struct LevelFormula {
  uint16_t start = 0;
  uint16_t flip = 0;      // 0, or 255 for the inverted view
  uint16_t bias = 0;      // 1 lowers every exact point but 0
  uint16_t top = 0xFFFF;  // the span, when only the ramp's end is lowered; no t is 0xFFFF
  uint16_t magic = 0;
  int shift = 0;
  bool points = false;
  int key_shift = 0;
  uint8_t lowered[16] = {};  // 0, or how far x is lowered; entry 0 is 0
};

// Finds the formula that gives lookup[a] for every alpha a (lookup already
// indexed by the alpha shown, inversion included), for the clips start and
// end; false when none does or the machine has no SSE2.
bool find_level_formula(const uint32_t* lookup, int32_t start, int32_t end, bool inverted, LevelFormula& formula);

// dst[i] = the grey pixel of level(alpha of src[i]) for the first pixels, a
// multiple of 16 (of 32 with per-point corrections); returns how many it
// wrote. src and dst may be the same image.
std::size_t write_computed_levels(uint32_t* dst, const uint32_t* src, std::size_t n, const LevelFormula& formula);
