#include "alphaview/gauge.h"

#include <cmath>

GaugeNeedle gauge_needle(int32_t value) {
  // Remainders truncate toward zero and keep the dividend's sign.
  const int32_t h = value / 2;
  const int32_t k1 = (h + 64) % 256;
  const int32_t k2 = (h + 192) % 256;
  const double s = std::sin(kGaugeAngleStep * k1);
  const double c = std::cos(kGaugeAngleStep * k2);
  return GaugeNeedle{{33.0 - 30.0 * s, 84.0 - 30.0 * c}, {33.0 - 26.0 * s, 84.0 - 26.0 * c}};
}
