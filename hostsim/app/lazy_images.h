// The image library's store as the program sees it: the image module
// loaded on the first call that needs it, every call then handed to the
// module's store. The frame store (frame_store.h) stands in front of it.
#pragma once

#include "hostsim/files/colour_system.h"
#include "hostsim/files/image_store.h"

namespace hostsim {

const ImageStore& lazy_image_library();

// The live view's colour, from the same module, loaded on its first call.
const ColourSystem& lazy_colour();

}  // namespace hostsim
