// Where a range's coverage (its alpha summed, frame by frame) jumps away
// and comes back: a frame, or two together, that neither side accounts for,
// by more than the range's own frame-to-frame change. A change that lasts
// is motion, however sudden: the side after it accounts for the frame.
#pragma once

#include <cstddef>
#include <vector>

namespace hostsim {

struct DepartureRules {
  // A departure is more than this share of the matte's area (the largest
  // coverage among the frame and its two neighbours) ...
  double share = 0.03;
  // ... and more than this many times the range's own change from frame to
  // frame: the median, over the frames up to window away, of each frame's
  // smaller change to its two neighbours (nothing on holds, however they
  // step; the jitter of a restless matte).
  double typical = 8.0;
  int window = 6;
  bool operator==(const DepartureRules&) const = default;
};

struct Departure {
  bool judged = false;   // it had a frame on each side
  bool departs = false;  // it, or it and a neighbour together, jumped away and came back
  double expected = 0;   // the nearer of its two neighbours' values (judged frames)
  double area = 0;       // the largest coverage among it and its two neighbours
};

// One range's coverages in order. A frame departs when it lies, by more
// than the rules allow and by more than its two sides differ from each
// other, from every reading of its sides: either side's nearest value held,
// and, where both sides' lines (through their two nearest frames) agree,
// the point where they meet (the turn of a fade, a motion on its way). Two
// frames together depart the same way against the sides round the pair
// (each side held, or the left held into the first and the right into the
// second).
std::vector<Departure> departures(const std::vector<double>& coverage, const DepartureRules& rules);

}  // namespace hostsim
