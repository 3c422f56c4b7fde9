// The picture the plug-in drew, as the report counts it: its grey levels
// for the clips, and the pixels drawn pure black and pure white, which are
// the clipped pixels as the user sees them, inverted or not.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hostsim {

// The grey level the plug-in draws for alpha a with the clips low and high:
// 0 below low, 255 above high (or when the clips are equal), 255 / (high -
// low) * (a - low) between, cut to a whole level, as its table has it.
uint8_t drawn_level(int32_t a, int32_t low, int32_t high);

struct DrawnCounts {
  uint64_t black = 0, white = 0;
};
// The counts of a grey view, a byte a pixel.
DrawnCounts drawn_counts(const uint8_t* grey, size_t count);

}  // namespace hostsim
