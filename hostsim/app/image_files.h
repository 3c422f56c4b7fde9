// Image files for hostsim, through OpenImageIO: any format it reads becomes
// 8-bit host pixels with alpha in the channel order asked for. Every writer
// puts its file in place whole or not at all.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/app/grey_png.h"
#include "hostsim/app/image_reading.h"
#include "hostsim/base/image.h"
#include "hostsim/files/image_store.h"

namespace hostsim {

// Writes host pixels as an RGBA picture.
Problem write_rgba_file(const std::string& path, const Image& image, const ChannelOrder& channel_position);

// Writes a grey view (one value in all four bytes) as an opaque grey picture.
Problem write_grey_file(const std::string& path, const Image& image);

Problem write_grey_levels(const std::string& path, const GreyLevels& grey);
// The same, a PNG encoded in png, a buffer the caller keeps for the next.
Problem write_grey_levels(const std::string& path, const GreyLevels& grey, std::vector<uint8_t>& png);

// Writes host pixels with the channels (grey, grey and alpha, colour, colour
// and alpha) and the sample type of the picture in the file like.
Problem write_image_like(const std::string& path, const Image& image, const ChannelOrder& channel_position,
                         const std::string& like);

// Whether OpenImageIO has a writer for files ending in .extension.
bool can_write_extension(const std::string& extension);

// All of them together, each thing done at once: the image module's store.
const ImageStore& plain_image_formats();

// The same behind the frame store (frame_store.h), its pipeline sized on the
// first call for the cores given (0: those the program runs on).
const ImageStore& image_file_formats(int cores = 0);

// How long a read of theirs is waited for before the file counts as unreadable.
void set_read_timeout(std::chrono::milliseconds timeout);
// Whether a read was given up while its decoder still ran: the program must
// then end at once, without unloading what that thread is in.
bool reads_abandoned();

}  // namespace hostsim
