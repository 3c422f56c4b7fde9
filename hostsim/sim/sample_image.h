// Pictures with interesting mattes, made in code: a soft-edged disc with a
// hole, a fully opaque bar, a fully transparent corner and a linear ramp;
// and the frames of a shot, a figure moving over transparency.
#pragma once

#include <cstdint>

#include "hostsim/base/image.h"

namespace hostsim {

// variant moves the disc, so that the images of a sequence differ.
Image sample_matte(int32_t width, int32_t height, const ChannelOrder& channel_position, int32_t variant = 0);

// What a frame of the shot is given: a clear 3 x 3 square in the figure's
// centre (a hole), or a figure a quarter larger (a flicker).
struct FigureFlags {
  bool hole = false, flicker = false;
};

// Frame n of a shot as a keyer leaves it: a disc moving along the frame with
// a soft edge and motion blur along its path, over transparency, with grain
// of a few levels in its core and in its colour.
Image sample_figure(int32_t width, int32_t height, const ChannelOrder& channel_position, int32_t n,
                    FigureFlags flags = {});

}  // namespace hostsim
