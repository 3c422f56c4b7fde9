#include "alphaview/minisliders.h"

#include "host/host_text.h"
#include "host/panel_interface.h"

namespace {

int64_t midpoint(int32_t a, int32_t b) { return (static_cast<int64_t>(a) + b) / 2; }

}  // namespace

// Sums saturate at the ends of the 32-bit range.
bool move_minislider(InstanceRecord& r, int32_t id, int32_t step) {
  switch (id) {
    case CTL_START:
      r.start = add_saturating(r.start, step);
      if (r.start >= r.end) r.start = add_saturating(r.end, -1);
      else if (r.start < 0) r.start = 0;
      else if (r.start > 254) r.start = 254;
      r.window = static_cast<int32_t>(midpoint(r.end, r.start));
      return true;
    case CTL_END:
      r.end = add_saturating(r.end, step);
      if (r.end <= r.start) r.end = add_saturating(r.start, 1);
      else if (r.end <= 0) r.end = 1;
      else if (r.end > 255) r.end = 255;
      r.window = static_cast<int32_t>(midpoint(r.start, r.end));
      return true;
    case CTL_SHIFT: {
      // The three move together; window is carried along, not recomputed.
      // Formed in 64 bits, so that the distance between the clips survives any step.
      const int64_t start = static_cast<int64_t>(r.start) + step;
      const int64_t end = static_cast<int64_t>(r.end) + step;
      const int64_t pull = start < 0 ? -start : end > 255 ? 255 - end : 0;
      r.start = add_saturating(0, start + pull);
      r.end = add_saturating(0, end + pull);
      r.window = add_saturating(r.window, static_cast<int64_t>(step) + pull);
      return true;
    }
    default: return false;
  }
}
