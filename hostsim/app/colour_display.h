// The live view's colour through OpenColorIO: the config $OCIO names, or,
// without one, a built-in config of three colour spaces (scene-linear
// Rec. 709, its sRGB encoding, and Raw) with one display, sRGB, whose views
// are Standard and Raw. In the image module, beside the image library that
// links OpenColorIO already.
#pragma once

#include "hostsim/files/colour_system.h"

namespace hostsim {

// $OCIO's config when it is set and can be read, else the built-in one (its
// displays() then say why).
const ColourSystem& opencolorio_colour();

}  // namespace hostsim
