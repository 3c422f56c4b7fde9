// The frames of a small shot: a soft-edged figure moving over transparency,
// with grain in its core, and frames given a hole (a clear square inside the
// figure) or a flicker (the figure a quarter larger), so that a range has
// flags where a test wants them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "hostsim/base/image.h"

struct ShotFlags {
  std::set<int32_t> holes, flicker;
};

inline hostsim::Image shot_frame(int32_t n, int32_t width, int32_t height, const ShotFlags& flags) {
  hostsim::Image image = hostsim::make_image(width, height);
  const double cx = width * 0.3 + (n % 97) * 0.4, cy = height * 0.5;
  const double r = height * 0.3 * (flags.flicker.contains(n) ? 1.25 : 1.0);
  const bool hole = flags.holes.contains(n);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      // A ramp of 3 pixels at the edge; grain of a few levels in the core.
      double a = std::clamp((r - d) / 3.0, 0.0, 1.0) * 255.0;
      if (a >= 255.0) a -= static_cast<double>((x * 7 + y * 13 + n * 5) % 4);
      if (hole && std::abs(x - cx) <= 1.5 && std::abs(y - cy) <= 1.5) a = 0;
      const auto alpha = static_cast<uint8_t>(std::lround(a));
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          hostsim::host_pixel(hostsim::ChannelOrder::rgba(), 200, static_cast<uint8_t>(x), 40, alpha);
    }
  return image;
}
