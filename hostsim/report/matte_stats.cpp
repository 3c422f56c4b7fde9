#include "hostsim/report/matte_stats.h"

#include <algorithm>
#include <cstring>

namespace hostsim {

namespace {

// The histogram of count bytes stride apart. Four tables, so that
// neighbouring pixels of one alpha do not wait on each other's increments;
// 32-bit counters, folded in before they could overflow. (Eight tables and
// two pixels a load measured slower.)
void byte_histogram(const uint8_t* bytes, size_t count, size_t stride, std::array<uint64_t, 256>& histogram) {
  constexpr size_t kFold = size_t{1} << 30;
  histogram.fill(0);
  for (size_t done = 0; done < count;) {
    const size_t n = std::min(count - done, kFold);
    uint32_t t[4][256] = {};
    const uint8_t* a = bytes + done * stride;
    size_t i = 0;
    for (; i + 4 <= n; i += 4, a += 4 * stride) {
      ++t[0][a[0]];
      ++t[1][a[stride]];
      ++t[2][a[2 * stride]];
      ++t[3][a[3 * stride]];
    }
    for (; i < n; ++i, a += stride) ++t[0][a[0]];
    for (size_t v = 0; v < 256; ++v) histogram[v] += uint64_t{t[0][v]} + t[1][v] + t[2][v] + t[3][v];
    done += n;
  }
}

}  // namespace

void alpha_histogram(const uint32_t* pixels, size_t count, std::array<uint64_t, 256>& histogram) {
  // Alpha is byte 3 of each pixel.
  byte_histogram(reinterpret_cast<const uint8_t*>(pixels) + 3, count, 4, histogram);
}

namespace {

// The counts of a histogram for the clips low and high.
MatteStats counted(MatteStats s, size_t count, int32_t low, int32_t high) {
  s.pixels = count;
  s.low = low;
  s.high = high;
  for (int32_t v = 0; v < 256; ++v) {
    const uint64_t n = s.histogram[static_cast<size_t>(v)];
    if (v < low) s.below_low += n;
    if (v >= high) s.at_or_above_high += n;
  }
  s.transparent = s.histogram[0];
  s.opaque = s.histogram[255];
  s.soft = count - s.transparent - s.opaque;
  return s;
}

}  // namespace

MatteStats matte_stats(const uint32_t* pixels, size_t count, int32_t low, int32_t high) {
  MatteStats s;
  alpha_histogram(pixels, count, s.histogram);
  return counted(s, count, low, high);
}

MatteStats matte_stats_of_histogram(const std::array<uint64_t, 256>& histogram, size_t count, int32_t low,
                                    int32_t high) {
  MatteStats s;
  s.histogram = histogram;
  return counted(s, count, low, high);
}

MatteStats matte_stats_of_alpha(const uint8_t* alpha, size_t count, int32_t low, int32_t high) {
  MatteStats s;
  byte_histogram(alpha, count, 1, s.histogram);
  return counted(s, count, low, high);
}

}  // namespace hostsim
