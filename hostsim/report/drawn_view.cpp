#include "hostsim/report/drawn_view.h"

#include "hostsim/report/byte_lanes.h"

namespace hostsim {

uint8_t drawn_level(int32_t a, int32_t low, int32_t high) {
  const int64_t span = int64_t{high} - low;
  if (a < low) return 0;
  if (a > high || span == 0) return 255;
  const double q = 255.0 / static_cast<double>(span);
  return static_cast<uint8_t>(q * static_cast<double>(int64_t{a} - low));
}

DrawnCounts drawn_counts(const uint8_t* grey, size_t count) {
  // Eight pixels a word, counted in the word's eight bytes and added up
  // before a byte could overflow: 0 is black, and 255 is 0 once turned over.
  uint64_t black = 0, white = 0;
  size_t i = 0;
  while (i + 8 <= count) {
    uint64_t blacks = 0, whites = 0;
    for (int k = 0; k < kMostByteCounts && i + 8 <= count; ++k, i += 8) {
      const uint64_t v = word_at(grey + i);
      blacks += zero_byte_flags(v);
      whites += zero_byte_flags(~v);
    }
    black += byte_count_sum(blacks);
    white += byte_count_sum(whites);
  }
  for (; i < count; ++i) {
    black += grey[i] == 0;
    white += grey[i] == 255;
  }
  return {black, white};
}

}  // namespace hostsim
