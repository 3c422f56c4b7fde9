// The panel as a step's reply carries it: only the rectangle that changed
// since the picture the page holds, which for a minislider step is the
// slider and its value, not the whole panel.
#pragma once

#include <cstdint>

#include "hostsim/base/image.h"
#include "hostsim/files/viewer_picture.h"

namespace hostsim {

struct PanelPatch {
  int32_t id = 0;                 // names the whole picture after the patch, for the page's next request
  int32_t width = 0, height = 0;  // of the whole picture
  Region rect;                    // where the pixels go; empty when nothing changed
  Image pixels;                   // the rectangle's, RGBA
};

// The patch that turns before into now: the bounding rectangle of the
// pixels that differ, or all of now when the sizes differ.
PanelPatch panel_patch(const Image& before, const Image& now);

}  // namespace hostsim
