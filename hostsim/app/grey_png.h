// Grey views as PNG through libspng, whose zlib strategy can be chosen:
// the "filtered" strategy after the sub filter writes both a noisy matte
// and a figure over transparency smaller than OpenImageIO's libpng path at
// the same speed (bench_png_encoding has the figures).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/app/image_files.h"

namespace hostsim {

// The levels as an 8-bit grey PNG file's bytes; false, with why set, when
// the encoder refuses them.
bool encode_grey_png(const GreyLevels& grey, std::vector<uint8_t>& png, std::string& why);

}  // namespace hostsim
