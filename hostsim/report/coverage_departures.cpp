#include "hostsim/report/coverage_departures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hostsim {

namespace {

using Index = std::ptrdiff_t;

double at(const std::vector<double>& c, Index k) { return c[static_cast<size_t>(k)]; }

// The line through a side's two nearest frames carried on `steps` frames
// towards the departure: from frame near, with far one further out.
double carried(const std::vector<double>& c, Index near, Index far, Index steps) {
  return at(c, near) + static_cast<double>(steps) * (at(c, near) - at(c, far));
}

// How far the frames first..last (one or two) lie from what their sides
// give, on the reading that suits them best: each side's nearest value held
// (a change that lasts, from either side; for two frames also the left one
// into the first and the right one into the second), or each side's line
// through its two nearest frames carried on (a fade or a motion keeping its
// pace). Under a reading the frames depart as far as the nearer of them:
// two frames depart together only when both do.
double distance_from_sides(const std::vector<double>& c, Index first, Index last) {
  const Index left = first - 1, right = last + 1, n = static_cast<Index>(c.size());
  double best = std::numeric_limits<double>::infinity();
  auto reading = [&](auto given) {
    double nearest = std::numeric_limits<double>::infinity();
    for (Index k = first; k <= last; ++k) nearest = std::min(nearest, std::abs(at(c, k) - given(k)));
    best = std::min(best, nearest);
  };
  reading([&](Index) { return at(c, left); });
  reading([&](Index) { return at(c, right); });
  if (last > first) reading([&](Index k) { return at(c, k == first ? left : right); });
  if (left >= 1) reading([&](Index k) { return carried(c, left, left - 1, k - left); });
  if (right + 1 < n) reading([&](Index k) { return carried(c, right, right + 1, right - k); });
  return best;
}

// The range's own change from frame to frame round first..last: the median,
// over the frames up to window away (first..last left out), of each frame's
// smaller change to its two neighbours. A lasting step changes a frame on
// one side only, and a fault far from the frame raises no more than its own
// value, so that neither lifts it; jitter raises every frame's.
double typical_change(const std::vector<double>& c, Index first, Index last, int window) {
  std::vector<double> changes;
  const Index n = static_cast<Index>(c.size());
  for (Index j = std::max<Index>(1, first - window); j + 1 < n && j <= last + window; ++j)
    if (j < first || j > last)
      changes.push_back(std::min(std::abs(at(c, j) - at(c, j - 1)), std::abs(at(c, j) - at(c, j + 1))));
  if (changes.empty()) return 0;
  const auto mid = changes.begin() + static_cast<std::ptrdiff_t>(changes.size() / 2);
  std::nth_element(changes.begin(), mid, changes.end());
  return *mid;
}

double area_round(const std::vector<double>& c, Index first, Index last) {
  return *std::max_element(c.begin() + first - 1, c.begin() + last + 2);
}

// Whether first..last, with a frame on each side, jumps away and comes back.
bool departs(const std::vector<double>& c, Index first, Index last, const DepartureRules& r) {
  const double far = distance_from_sides(c, first, last);
  const double sides_apart = std::abs(at(c, last + 1) - at(c, first - 1));
  return far > r.share * area_round(c, first, last) && far > sides_apart &&
         far > r.typical * typical_change(c, first, last, r.window);
}

}  // namespace

std::vector<Departure> departures(const std::vector<double>& c, const DepartureRules& rules) {
  const Index n = static_cast<Index>(c.size());
  std::vector<Departure> out(c.size());
  for (Index k = 1; k + 1 < n; ++k) {
    Departure& d = out[static_cast<size_t>(k)];
    const double a = at(c, k - 1), b = at(c, k + 1);
    d.judged = true;
    d.expected = std::abs(at(c, k) - a) <= std::abs(at(c, k) - b) ? a : b;
    d.area = area_round(c, k, k);
    d.departs = d.departs || departs(c, k, k, rules);
    if (k + 2 < n && departs(c, k, k + 1, rules)) d.departs = out[static_cast<size_t>(k + 1)].departs = true;
  }
  return out;
}

}  // namespace hostsim
