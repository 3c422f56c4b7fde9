#include "alphaview/render.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "alphaview/grey_levels.h"
#include "host/host_ops.h"

namespace {

AlphaTable g_alpha_table;

std::size_t pixel_count(const HostRecord& host) {
  if (host.image_width <= 0 || host.image_height <= 0) return 0;
  return static_cast<std::size_t>(host.image_width) * static_cast<std::size_t>(host.image_height);
}

// The table as the pixels are looked up in it: entry a is the one the
// alpha a shows, so that inversion costs the loop nothing.
std::array<uint32_t, 256> g_lookup;

void build_lookup(std::array<uint32_t, 256>& lookup, const AlphaTable& table, unsigned flip) {
  for (unsigned a = 0; a < 256; ++a) lookup[a] = table.entry[a ^ flip];
}

// Alpha is byte 3 of every pixel in memory, whatever the machine's byte order.
constexpr std::size_t kAlphaByte = 3;

// dst[i] = lookup[alpha of src[i]], eight pixels a step: one byte load, one
// table load and one store a pixel, which is what a 32-bit build keeps in its
// few registers. All eight are read before any is written, so that a host
// that gives one image as both still gets the right picture.
void write_pixels(uint32_t* dst, const uint32_t* src, std::size_t n, const uint32_t* lookup) {
  const unsigned char* alpha = reinterpret_cast<const unsigned char*>(src) + kAlphaByte;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8, alpha += 32) {
    const uint32_t p0 = lookup[alpha[0]], p1 = lookup[alpha[4]], p2 = lookup[alpha[8]], p3 = lookup[alpha[12]];
    const uint32_t p4 = lookup[alpha[16]], p5 = lookup[alpha[20]], p6 = lookup[alpha[24]], p7 = lookup[alpha[28]];
    dst[i] = p0;
    dst[i + 1] = p1;
    dst[i + 2] = p2;
    dst[i + 3] = p3;
    dst[i + 4] = p4;
    dst[i + 5] = p5;
    dst[i + 6] = p6;
    dst[i + 7] = p7;
  }
  for (; i < n; ++i, alpha += 4) dst[i] = lookup[*alpha];
}

// The formula of the last clips written, kept: the frames of a range all
// take the same, and finding it costs up to a few tens of microseconds.
struct FoundFormula {
  bool known = false;
  int32_t start = 0, end = 0;
  bool inverted = false;
  bool found = false;
  LevelFormula formula;
};
FoundFormula g_found;

const LevelFormula* formula_for(const uint32_t* lookup, int32_t start, int32_t end, bool inverted) {
  if (!g_found.known || g_found.start != start || g_found.end != end || g_found.inverted != inverted) {
    g_found = FoundFormula{true, start, end, inverted, false, {}};
    g_found.found = find_level_formula(lookup, start, end, inverted, g_found.formula);
  }
  return g_found.found ? &g_found.formula : nullptr;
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
  build_lookup(g_lookup, g_alpha_table, inverted ? 255u : 0u);
  const uint32_t* lookup = g_lookup.data();

  if (mode != kRenderPreview) {
    // The restore and the lookup in one pass: each destination pixel becomes
    // the entry for its source pixel's alpha, exactly what copying first and
    // replacing in place would leave.
    if (n != 0) {
      uint32_t* dst = host.destination->pixels;
      const uint32_t* src = host.source->pixels;
      // Sixteen or thirty-two pixels at a time where a formula gives exactly
      // the lookup's pixels; the rest of the image, or all of it, through
      // the lookup.
      std::size_t done = 0;
      if (const LevelFormula* formula = formula_for(lookup, start, end, inverted))
        done = write_computed_levels(dst, src, n, *formula);
      write_pixels(dst + done, src + done, n - done, lookup);
    }
  } else {
    restore_destination(host);
    if (n != 0) {
      const unsigned char* alpha = reinterpret_cast<const unsigned char*>(host.source->pixels) + kAlphaByte;
      const int32_t width = host.image_width;
      const int32_t height = host.image_height;
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x, alpha += 4) host_put_block(host, &lookup[*alpha], x, y, 1, 1, 0, 0);
      }
    }
  }
  return update_whole_image(host);
}
