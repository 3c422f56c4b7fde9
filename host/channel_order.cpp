/*
 * Takes each colour word apart and puts its channels back at the bytes the host record names.
 */
#include "host/channel_order.h"

void convert_to_host_order(uint32_t* pixels, std::size_t count, const HostRecord& host) {
  const auto* position = host.channel_position;
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char* bytes = reinterpret_cast<unsigned char*>(pixels + i);
    // The stored word is read little-endian, whole, before any byte is written.
    const uint32_t w = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                       static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    // With positions 2, 1, 0, 3 the word 0x11223344 becomes the bytes 33 22 11 44; the mask keeps
    // each write inside its own pixel.
    bytes[position[0] & 3] = static_cast<unsigned char>(w >> 24);
    bytes[position[1] & 3] = static_cast<unsigned char>(w >> 16);
    bytes[position[2] & 3] = static_cast<unsigned char>(w >> 8);
    bytes[position[3] & 3] = static_cast<unsigned char>(w);
  }
}
