// Uncompressed and run-length TGA pictures of 24 or 32 bits, read and written
// with the standard library alone, for hostsim builds without OpenImageIO.
#pragma once

#include "hostsim/files/image_store.h"

namespace hostsim {

std::optional<Image> read_tga(const std::string& path, const ChannelOrder& channel_position, Problem& problem);
Problem write_tga_rgba(const std::string& path, const Image& image, const ChannelOrder& channel_position);
Problem write_tga_grey(const std::string& path, const Image& image);

// The three together.
const ImageStore& tga_formats();

}  // namespace hostsim
