/*
 * Finds the rectangle in which two panel pictures differ and copies it out of the newer one.
 * changed_rect sets the bounds and panel_patch copies the rows. The patch's id stays 0 here and is
 * left to the caller.
 */
#include "hostsim/serve/panel_patch.h"

#include <algorithm>

namespace hostsim {

namespace {

// The smallest rectangle holding every pixel where a and b differ; empty
// when none does. a and b are the same size.
Region changed_rect(const Image& a, const Image& b) {
  int32_t x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
  for (int32_t y = 0; y < a.height; ++y) {
    const uint32_t* p = a.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(a.width);
    const uint32_t* q = b.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(a.width);
    if (std::equal(p, p + a.width, q)) continue;
    // The row is known to differ, so both scans stop inside it: differences at 3 and 6 give first
    // 3, last 6.
    int32_t first = 0, last = a.width - 1;
    while (p[first] == q[first]) ++first;
    while (p[last] == q[last]) --last;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
    y0 = std::min(y0, y);
    y1 = y;
  }
  // x1 is still -1 only if no row differed.
  if (x1 < 0) return Region{};
  return Region{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace

PanelPatch panel_patch(const Image& before, const Image& now) {
  PanelPatch patch;
  patch.width = now.width;
  patch.height = now.height;
  // changed_rect steps through both pictures by one width, so unequal sizes must not reach it.
  const bool same_size = before.width == now.width && before.height == now.height;
  patch.rect = same_size ? changed_rect(before, now) : Region{0, 0, now.width, now.height};
  patch.pixels = make_image(patch.rect.width, patch.rect.height);
  for (int32_t y = 0; y < patch.rect.height; ++y) {
    const uint32_t* from = now.pixels.data() + static_cast<size_t>(patch.rect.y + y) * static_cast<size_t>(now.width) +
                           static_cast<size_t>(patch.rect.x);
    std::copy(from, from + patch.rect.width,
              patch.pixels.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(patch.rect.width));
  }
  return patch;
}

}  // namespace hostsim
