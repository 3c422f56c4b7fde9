// The two kinds of frame the save benchmarks run on, 1920 x 1080 RGBA: a
// plate with grain in every channel over the whole frame (alpha included,
// which is what makes PNG work hard), and the usual matte, a soft figure
// with motion blur over transparency and grain in its colour.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "hostsim/sim/sample_image.h"

enum class BenchMaterial { kNoise, kFigure };

constexpr int32_t kBenchWidth = 1920, kBenchHeight = 1080;

inline const char* bench_material_name(BenchMaterial m) {
  return m == BenchMaterial::kNoise ? "noise over the frame" : "a figure over transparency";
}

inline hostsim::Image bench_plate(BenchMaterial m, int32_t n) {
  const hostsim::ChannelOrder rgba = hostsim::ChannelOrder::rgba();
  if (m == BenchMaterial::kFigure) return hostsim::sample_figure(kBenchWidth, kBenchHeight, rgba, n);
  hostsim::Image image = hostsim::sample_matte(kBenchWidth, kBenchHeight, rgba, n);
  uint32_t state = 0x9E3779B9u * static_cast<uint32_t>(n + 1);
  for (uint32_t& p : image.pixels) {
    auto c = hostsim::rgba_of(p, rgba);
    for (uint8_t& v : c) {
      state = state * 1664525u + 1013904223u;
      v = static_cast<uint8_t>(std::clamp(static_cast<int>(v) + static_cast<int>(state >> 28) - 8, 0, 255));
    }
    p = hostsim::host_pixel(rgba, c[0], c[1], c[2], c[3]);
  }
  return image;
}

// The plug-in's view of plate n at the clips 0 and 255: its alpha, a byte a pixel.
inline std::vector<uint8_t> bench_grey_view(BenchMaterial m, int32_t n) {
  const hostsim::Image plate = bench_plate(m, n);
  std::vector<uint8_t> grey(plate.pixels.size());
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(plate.pixels[i] >> 24);
  return grey;
}
