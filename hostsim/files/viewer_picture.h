// The current image as the host's viewer shows it: opaque, its colour as
// the pixels hold it, or composited over a checkerboard where it is
// transparent.
#pragma once

#include <cstdint>

#include "hostsim/base/image.h"

namespace hostsim {

// RGBA bytes in memory order (channel positions 0, 1, 2, 3), alpha 255.
// With checker, each pixel is blended over 8 x 8 squares of light and dark
// grey by its alpha; without, alpha is dropped.
Image viewer_picture(const Image& view, const int8_t channel_position[4], bool checker);

}  // namespace hostsim
