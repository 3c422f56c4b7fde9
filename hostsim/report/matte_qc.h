// The checks a supervisor gates a range on, as a person would make them:
// holes are clear regions (drawn black, or white when inverted) the shape
// encloses that are new in a frame, and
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

// One byte a pixel (0 or 1), row after row.
struct PixelMask {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bits;
};

// What the plug-in drew in a grey view (as saved or written, a byte a
// pixel): the pixels drawn at the matte's clear end, where holes are looked
// for (pure black; pure white in a view drawn inverted), and the counts of
// those drawn pure black and pure white: the clipped pixels as the user sees
// them, inverted or not.
struct DrawnView {
  PixelMask clear;
  uint64_t black_pixels = 0, white_pixels = 0;
  // The matte's outline: pixels drawn at half grey or more with one side by
  // side drawn darker than half.
  uint64_t outline_pixels = 0;
};
// into's storage, and light's (a scratch of one byte a pixel), are reused:
// a range's frames are all one size, and fresh buffers each frame cost page
// faults as large as the work.
void drawn_grey(const uint8_t* grey, int32_t width, int32_t height, bool inverted, DrawnView& into,
                std::vector<uint8_t>& light);

// Where a hole is: its pixels and the box round them.
struct HoleRegion {
  uint64_t pixels = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive
};

// The new holes of a frame: clear regions the shape encloses (not joined,
// through clear pixels side by side, to the image's border: what the shape
// left, open to the border, is no hole) most of whose pixels are black in
// neither the frame before nor the frame after. A region that was there
// before or stays after (a gap between two limbs, moving a little) is no
// hole either. Only regions with a pixel black in this frame alone are
// searched, so that a range without new black costs a pass over the masks.
std::vector<HoleRegion> new_holes(const PixelMask& black_here, const PixelMask& black_before,
                                  const PixelMask& black_after);

// Where a frame alone departs from both its neighbours: the pixels clear in
// it and in neither, or clear in both and not in it; their count and box.
HoleRegion lone_change(const PixelMask& here, const PixelMask& before, const PixelMask& after);

// The least-squares parabola c = a + b t + q t^2 through (t, c) points:
// {a, b, q}. False with fewer than three points, or points that fix none.
bool fit_parabola(const std::vector<std::pair<int, double>>& points, std::array<double, 3>& coefficients);

}  // namespace hostsim
