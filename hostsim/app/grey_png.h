// Grey views as PNG through libspng, whose zlib strategy can be chosen per
// view: matches for a matte of flat areas, runs for grain over the frame,
// both smaller and faster than OpenImageIO's libpng path
// (bench_png_encoding has the figures); and the thumbnails of reports and
// of the live page, small RGB pictures, through the same encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/base/image.h"
#include "hostsim/base/problem.h"

namespace hostsim {

// The grey levels of an image, one byte a pixel, row after row: what a grey
// view's file holds, a quarter of its host pixels.
struct GreyLevels {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> levels;
};
GreyLevels grey_levels_of(const Image& image);
// The same into grey, its buffer reused.
void grey_levels_into(const Image& image, GreyLevels& grey);

// The levels as an 8-bit grey PNG file's bytes, in place of png's; false,
// with why set, when the encoder refuses them.
bool encode_grey_png(const GreyLevels& grey, std::vector<uint8_t>& png, std::string& why);

// A small picture of three bytes a pixel, red, green, blue, row after row.
struct RgbPicture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
// The picture as an 8-bit RGB PNG file's bytes, in place of png's.
bool encode_rgb_png(const RgbPicture& picture, std::vector<uint8_t>& png, std::string& why);

}  // namespace hostsim

namespace hostsim {

// Writes the levels as a PNG file at path, whole or not at all, encoded in
// png, a buffer the caller keeps for the next.
Problem write_grey_png(const std::string& path, const GreyLevels& grey, std::vector<uint8_t>& png);

}  // namespace hostsim
