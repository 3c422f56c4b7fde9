#include "hostsim/report/drawn_view.h"

namespace hostsim {

uint8_t drawn_level(int32_t a, int32_t low, int32_t high) {
  const int64_t span = int64_t{high} - low;
  if (a < low) return 0;
  if (a > high || span == 0) return 255;
  const double q = 255.0 / static_cast<double>(span);
  return static_cast<uint8_t>(q * static_cast<double>(int64_t{a} - low));
}

DrawnCounts drawn_counts(const uint8_t* grey, size_t count) {
  // Counted in locals, which the grey bytes cannot alias, so that the loop is vectorised.
  uint64_t black = 0, white = 0;
  for (size_t i = 0; i < count; ++i) {
    black += grey[i] == 0;
    white += grey[i] == 255;
  }
  return {black, white};
}

}  // namespace hostsim
