#include "alphaview/render.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "host/host_ops.h"

namespace {

AlphaTable g_alpha_table;

std::size_t pixel_count(const HostRecord& host) {
  if (host.image_width <= 0 || host.image_height <= 0) return 0;
  return static_cast<std::size_t>(host.image_width) * static_cast<std::size_t>(host.image_height);
}

// Alpha is byte 3 of a pixel in memory: the top byte of the word on a
// little-endian machine.
unsigned alpha_of(uint32_t pixel) {
  if constexpr (std::endian::native == std::endian::little) {
    return pixel >> 24;
  } else {
    return pixel & 0xFF;
  }
}

// dst[i] = table[alpha(src[i]) ^ flip], four pixels a step so that the loads
// of the next pixels overlap the lookups of the last. All four are read
// before any is written, so a host that gives one image as both still works.
void write_pixels(uint32_t* dst, const uint32_t* src, std::size_t n, const uint32_t* table, unsigned flip) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const uint32_t a = src[i], b = src[i + 1], c = src[i + 2], d = src[i + 3];
    dst[i] = table[alpha_of(a) ^ flip];
    dst[i + 1] = table[alpha_of(b) ^ flip];
    dst[i + 2] = table[alpha_of(c) ^ flip];
    dst[i + 3] = table[alpha_of(d) ^ flip];
  }
  for (; i < n; ++i) dst[i] = table[alpha_of(src[i]) ^ flip];
}

}  // namespace

void build_alpha_table(AlphaTable& table, int32_t start, int32_t end) {
  // Spans are formed in 64 bits: clips from stored settings may be far apart.
  const int64_t span = static_cast<int64_t>(end) - start;
  for (int32_t i = 0; i < 256; ++i) {
    uint32_t level;
    if (i < start) {
      level = 0;
    } else if (i > end || span == 0) {
      level = 255;
    } else {
      const double q = 255.0 / static_cast<double>(span);
      const double p = q * static_cast<double>(static_cast<int64_t>(i) - start);
      level = static_cast<uint32_t>(p);
    }
    table.entry[static_cast<std::size_t>(i)] = grey_pixel(level);
  }
}

void restore_destination(HostRecord& host) {
  const std::size_t n = pixel_count(host);
  if (n == 0) return;
  std::memcpy(host.destination->pixels, host.source->pixels, n * 4);
}

int32_t render_alpha(HostRecord& host, int32_t start, int32_t end, bool inverted, int32_t mode) {
  const std::size_t n = pixel_count(host);
  build_alpha_table(g_alpha_table, start, end);
  // Inversion reads entry 255 - a, which is a ^ 255.
  const unsigned flip = inverted ? 255u : 0u;
  const uint32_t* table = g_alpha_table.entry.data();

  if (mode != kRenderPreview) {
    // The restore and the lookup in one pass: each destination pixel becomes
    // the entry for its source pixel's alpha, exactly what copying first and
    // replacing in place would leave.
    if (n != 0) write_pixels(host.destination->pixels, host.source->pixels, n, table, flip);
  } else {
    restore_destination(host);
    if (n != 0) {
      const unsigned char* src = reinterpret_cast<const unsigned char*>(host.source->pixels);
      const int32_t width = host.image_width;
      const int32_t height = host.image_height;
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x, src += 4) {
          host_put_block(host, &table[src[3] ^ flip], x, y, 1, 1, 0, 0);
        }
      }
    }
  }
  return update_whole_image(host);
}
