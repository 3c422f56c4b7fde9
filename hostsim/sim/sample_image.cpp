#include "hostsim/sim/sample_image.h"

#include <algorithm>
#include <cmath>

namespace hostsim {

Image sample_matte(int32_t width, int32_t height, const ChannelOrder& channel_position, int32_t variant) {
  Image image = make_image(width, height);
  const double cx = width * (0.40 + 0.05 * (variant % 5));
  const double cy = height * 0.45;
  const double radius = std::min(width, height) * 0.30;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      // Soft edge over a fifth of the radius, and a hard-edged hole in the middle.
      double a = std::clamp((radius - d) / (radius * 0.2), 0.0, 1.0);
      if (d < radius * 0.25) a = 0.0;
      // A linear ramp along the bottom, an opaque bar on the right, the top left transparent.
      if (y > height * 0.85) a = static_cast<double>(x) / std::max(1, width - 1);
      if (x > width * 0.9) a = 1.0;
      if (x < width * 0.1 && y < height * 0.1) a = 0.0;
      const auto r = static_cast<uint8_t>(255 * x / std::max(1, width - 1));
      const auto g = static_cast<uint8_t>(255 * y / std::max(1, height - 1));
      const auto b = static_cast<uint8_t>(128 + 16 * (variant % 8));
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          host_pixel(channel_position, r, g, b, static_cast<uint8_t>(std::lround(a * 255.0)));
    }
  }
  return image;
}

}  // namespace hostsim
