// Pictures with interesting mattes, made in code: a soft-edged disc with a
// hole, a fully opaque bar, a fully transparent corner and a linear ramp.
#pragma once

#include <cstdint>

#include "hostsim/base/image.h"

namespace hostsim {

// variant moves the disc, so that the images of a sequence differ.
Image sample_matte(int32_t width, int32_t height, const ChannelOrder& channel_position, int32_t variant = 0);

}  // namespace hostsim
