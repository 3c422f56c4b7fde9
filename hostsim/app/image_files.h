// Image files for hostsim, through OpenImageIO: any format it reads becomes
// 8-bit host pixels with alpha in the channel order asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "hostsim/image.h"

namespace hostsim {

// Reads a picture; pixels without an alpha channel are opaque. Returns
// nullopt and sets error when the file cannot be read.
std::optional<Image> read_image_file(const std::string& path, const int8_t channel_position[4], std::string& error);

// Writes host pixels as an RGBA picture.
bool write_rgba_file(const std::string& path, const Image& image, const int8_t channel_position[4], std::string& error);

// Writes a grey view (one value in all four bytes) as an opaque grey picture.
bool write_grey_file(const std::string& path, const Image& image, std::string& error);

}  // namespace hostsim
