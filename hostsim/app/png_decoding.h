// The usual frame of a range, a PNG of 8-bit RGBA, read by libspng straight
// into the picture it becomes: OpenImageIO's reader decodes the whole image
// into a buffer of its own first and copies it out, a second picture's
// worth of fresh memory and a copy a frame; and the program reads such
// frames without loading OpenImageIO at all.
#pragma once

#include <cstdint>
#include <string>

#include "hostsim/base/image.h"

namespace hostsim {

enum class PngDecoded {
  kDone,
  kNotRgba8,  // another colour type or depth, or larger than asked: left to the general reader
  kFailed,    // why says what was wrong with the file
};

// Decodes the PNG at path into image (its buffer reused, R G B A in memory
// as stored: no gamma, no transparency chunk applied) when it is 8-bit RGBA,
// colour type 6 at depth 8, interlaced or not, of at most most_pixels
// pixels. With pixels false only its size is read.
PngDecoded decode_rgba8_png(const std::string& path, int64_t most_pixels, bool pixels, Image& image, std::string& why);

}  // namespace hostsim
