// Numbers of a matte: how its alpha spreads, and how much of it the clips
// cut off, as a compositor checks a matte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace hostsim {

struct MatteStats {
  std::array<uint64_t, 256> histogram{};  // pixels of each alpha value
  uint64_t pixels = 0;
  int32_t low = 0, high = 255;    // the clips the counts below are for
  uint64_t below_low = 0;         // alpha < low: shows black
  uint64_t at_or_above_high = 0;  // alpha >= high: shows white
  uint64_t transparent = 0;       // alpha 0
  uint64_t opaque = 0;            // alpha 255
  uint64_t soft = 0;              // strictly between
};

// The histogram of the alpha bytes (byte 3 of each host pixel) in one pass
// over the pixels.
void alpha_histogram(const uint32_t* pixels, size_t count, std::array<uint64_t, 256>& histogram);

// The histogram and the counts for the clips low and high.
MatteStats matte_stats(const uint32_t* pixels, size_t count, int32_t low, int32_t high);
// The counts for the clips low and high of a histogram already made.
MatteStats matte_stats_of_histogram(const std::array<uint64_t, 256>& histogram, size_t count, int32_t low,
                                    int32_t high);
// The same of alpha bytes, one a pixel.
MatteStats matte_stats_of_alpha(const uint8_t* alpha, size_t count, int32_t low, int32_t high);

}  // namespace hostsim
