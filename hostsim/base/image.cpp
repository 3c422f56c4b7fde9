/*
 * Builds pictures, packs and unpacks host pixels, and hashes runs of them. Given four distinct
 * positions, rgba_of returns what host_pixel packed, whatever the machine's byte order, as both
 * copy the bytes in memory order.
 */
#include "hostsim/base/image.h"

#include <cstring>

namespace hostsim {

Image make_image(int32_t width, int32_t height, uint32_t fill) {
  Image image;
  image.width = width;
  image.height = height;
  // The factors are widened first, so the product is not computed in int32_t. A side of zero or
  // less gives no pixels, though width and height keep the values passed.
  const size_t n = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
  image.pixels.assign(n, fill);
  return image;
}

uint32_t host_pixel(const ChannelOrder& channel_position, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  uint8_t bytes[4] = {};
  // The mask keeps any position inside the four bytes.
  bytes[channel_position[0] & 3] = r;
  bytes[channel_position[1] & 3] = g;
  bytes[channel_position[2] & 3] = b;
  bytes[channel_position[3] & 3] = a;
  uint32_t p;
  std::memcpy(&p, bytes, 4);
  return p;
}

std::array<uint8_t, 4> rgba_of(uint32_t pixel, const ChannelOrder& channel_position) {
  uint8_t bytes[4];
  std::memcpy(bytes, &pixel, 4);
  return {bytes[channel_position[0] & 3], bytes[channel_position[1] & 3], bytes[channel_position[2] & 3],
          bytes[channel_position[3] & 3]};
}

uint64_t checksum(const uint32_t* pixels, size_t count, uint64_t seed) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
  uint64_t h = seed;
  for (size_t i = 0; i < count * 4; ++i) {
    h ^= bytes[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

uint64_t checksum_words(const uint32_t* pixels, size_t count, uint64_t seed) {
  constexpr uint64_t prime = 0x100000001b3ull;
  uint64_t lane[4] = {seed, seed ^ 1, seed ^ 2, seed ^ 3};
  size_t i = 0;
  for (; i + 4 <= count; i += 4)
    for (size_t k = 0; k < 4; ++k) lane[k] = (lane[k] ^ pixels[i + k]) * prime;
  // Up to three words are left over: with count 6, words 4 and 5 both go into lane 0.
  for (; i < count; ++i) lane[0] = (lane[0] ^ pixels[i]) * prime;
  uint64_t h = seed;
  for (uint64_t l : lane) h = (h ^ l) * prime;
  return h;
}

}  // namespace hostsim
