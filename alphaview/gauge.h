// The circular gauge: where the needle of a clip value meets the rim and
// where its tip ends, on the upper half of a circle around (33, 84).
#pragma once

#include <cstdint>

struct GaugePoint {
  double x, y;
};

struct GaugeNeedle {
  GaugePoint rim;  // P(v), radius 30
  GaugePoint tip;  // Q(v), radius 26
};

// The double nearest to 6.28 / 256.
constexpr double kGaugeAngleStep = 0.02453125;

GaugeNeedle gauge_needle(int32_t value);
