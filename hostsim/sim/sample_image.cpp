#include "hostsim/sim/sample_image.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

namespace hostsim {

namespace {

// One row of the figure before its blur: the disc's cover of each pixel,
// 0 to 1, a ramp of three pixels at its edge.
void figure_row(double cx, double dy, double radius, std::vector<double>& cover) {
  const double half = radius * radius > dy * dy ? std::sqrt(radius * radius - dy * dy) : -1.0;
  for (size_t x = 0; x < cover.size(); ++x)
    cover[x] = std::clamp((half - std::abs(static_cast<double>(x) - cx)) / 3.0, 0.0, 1.0);
}

}  // namespace

Image sample_figure(int32_t width, int32_t height, const ChannelOrder& channel_position, int32_t n, FigureFlags flags) {
  Image image = make_image(width, height);
  const double cx = width * 0.3 + (n % 97) * 0.4, cy = height * 0.5;
  const double radius = height * 0.3 * (flags.flicker ? 1.25 : 1.0);
  // The blur: a box along the path, a fiftieth of the height long.
  const size_t blur = static_cast<size_t>(std::max(1, height / 50));
  std::vector<double> cover(static_cast<size_t>(width)), blurred(cover.size());
  for (int32_t y = 0; y < height; ++y) {
    figure_row(cx, y - cy, radius, cover);
    double sum = 0;
    for (size_t x = 0; x < cover.size(); ++x) {
      sum += cover[x] - (x >= blur ? cover[x - blur] : 0.0);
      blurred[x] = sum / static_cast<double>(blur);
    }
    for (int32_t x = 0; x < width; ++x) {
      double a = blurred[static_cast<size_t>(x)] * 255.0;
      if (a >= 254.5) a -= static_cast<double>((x * 7 + y * 13 + n * 5) % 4);
      if (flags.hole && std::abs(x - cx) <= 1.5 && std::abs(y - cy) <= 1.5) a = 0;
      const auto grain = static_cast<uint8_t>((x * 31 + y * 17 + n * 3) % 9);
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          host_pixel(channel_position, static_cast<uint8_t>(200 + grain), static_cast<uint8_t>(120 + grain), 40,
                     static_cast<uint8_t>(std::lround(std::clamp(a, 0.0, 255.0))));
    }
  }
  return image;
}

}  // namespace hostsim
