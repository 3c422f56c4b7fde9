// A picture as hostsim keeps it: 4-byte host pixels, row after row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hostsim/base/channel_order.h"

namespace hostsim {

struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width x height, row 0 first

  friend bool operator==(const Image&, const Image&) = default;
};

Image make_image(int32_t width, int32_t height, uint32_t fill = 0);

// Byte k of pixel (x, y).
inline uint8_t pixel_byte(const Image& image, int32_t x, int32_t y, int k) {
  const uint32_t p = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
  return reinterpret_cast<const uint8_t*>(&p)[k];
}

// A host pixel from red, green, blue and alpha, laid out by the channel positions.
uint32_t host_pixel(const ChannelOrder& channel_position, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// Red, green, blue and alpha of a host pixel laid out by the channel positions.
std::array<uint8_t, 4> rgba_of(uint32_t pixel, const ChannelOrder& channel_position);

// FNV-1a over the bytes of a run of pixels.
uint64_t checksum(const uint32_t* pixels, size_t count, uint64_t seed = 0xcbf29ce484222325ull);

// A faster mix for whole images: four FNV-style lanes over the 32-bit words,
// folded together at the end.
uint64_t checksum_words(const uint32_t* pixels, size_t count, uint64_t seed = 0xcbf29ce484222325ull);

}  // namespace hostsim
