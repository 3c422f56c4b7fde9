// The checks a supervisor gates a range on, as a person would make them:
// holes are black regions the shape encloses that are new in a frame, and
// flicker is a jump of the matte's coverage against its trend over the
// frames around it. "Black" and "white" are what the plug-in draws.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "hostsim/base/image.h"

namespace hostsim {

// The grey level the plug-in draws for alpha a with the clips low and high:
// 0 below low, 255 above high (or when the clips are equal), 255 / (high -
// low) * (a - low) between, cut to a whole level, as its table has it.
uint8_t drawn_level(int32_t a, int32_t low, int32_t high);

// One bit a pixel, row after row.
struct PixelMask {
  int32_t width = 0, height = 0;
  std::vector<bool> bits;
  bool at(size_t i) const { return bits[i]; }
};

// The pixels of a grey view (as saved or written) the plug-in drew pure
// black, and the counts of those drawn pure black and pure white: the
// clipped pixels as the user sees them, inverted or not.
struct DrawnView {
  PixelMask black;
  uint64_t black_pixels = 0, white_pixels = 0;
  // The matte's outline: pixels drawn at half grey or more with one side by
  // side drawn darker than half.
  uint64_t outline_pixels = 0;
};
DrawnView drawn_view(const Image& view, const ChannelOrder& channel_position);

// The black pixels the shape encloses: those not joined, through black
// pixels side by side, to the image's border. What the shape left, open to
// the border, is not among them.
PixelMask enclosed(const PixelMask& black);

// Where a hole is: its pixels and the box round them.
struct HoleRegion {
  uint64_t pixels = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive
};

// The enclosed black regions of a frame that are new: most of their pixels
// black in neither the frame before nor the frame after. A region that was
// there before or stays after (a gap between two limbs, moving a little) is
// no hole.
std::vector<HoleRegion> new_holes(const PixelMask& enclosed_here, const PixelMask& black_before,
                                  const PixelMask& black_after);

// The least-squares parabola c = a + b t + q t^2 through (t, c) points:
// {a, b, q}. False with fewer than three points, or points that fix none.
bool fit_parabola(const std::vector<std::pair<int, double>>& points, std::array<double, 3>& coefficients);

}  // namespace hostsim
