// A picture of the panel as the host would show it: the pictures, the
// printed texts in a small bitmap font, the lines, the minisliders' row and,
// when asked for, the outlines of the controls.
#pragma once

#include <cstdint>

#include "hostsim/base/image.h"
#include "hostsim/sim/panel_model.h"

namespace hostsim {

// RGBA bytes in memory order (channel positions 0, 1, 2, 3), scale pixels a
// panel pixel. Panel pictures are read in the host's channel order. With
// outlines, each control's rectangle is drawn thin, so that a person sees
// where it reacts.
Image paint_panel(const Panel& panel, const ChannelOrder& channel_position, int32_t scale, bool outlines = true);

}  // namespace hostsim
