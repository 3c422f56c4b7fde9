// Reading an image file as the host's image: OpenImageIO decodes it, and
// this unit decides what of it the host shows.
//
// - Alpha is the channel the file declares as alpha; else a channel named A
//   or alpha, also after a layer's name (beauty.A); else the one the user
//   names. A file without one reads as opaque, and says so in its facts.
// - Colour is R, G and B (beside the alpha's layer name when it has one),
//   else the first other channels; one of them is grey.
// - 8-bit samples are taken as they are; 16-bit ones rounded to the nearest
//   8-bit level (v / 257); half and float ones clamped to 0..1 and rounded
//   (v * 255), NaN as 0, +inf as 255, -inf as 0. Only alpha counts for the
//   matte, so premultiplied colour changes nothing of it.
// - The image is the display window; the data window is placed in it, and
//   what lies outside the data is transparent.
// - A header that declares more than kLargestSide pixels a side, or a
//   picture larger than the memory the machine has, is refused before
//   anything is allocated; whatever the decoder throws is a failure of that
//   file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/base/image.h"
#include "hostsim/files/image_store.h"

namespace hostsim {

constexpr int64_t kLargestSide = 32768;

// The channels an image is made of: indices into the file's channels, -1
// for none (no alpha; colour taken from grey).
struct ChannelChoice {
  int red = -1, green = -1, blue = -1, alpha = -1;
};

// The choice for a file's channel names and the alpha it declares (-1 for
// none); nullopt, with problem set, when the channel asked for is not there.
std::optional<ChannelChoice> choose_channels(const std::vector<std::string>& names, int declared_alpha,
                                             const ReadChoice& choice, Problem& problem);

// A sample as an 8-bit level.
uint8_t level_of_float(float value);
uint8_t level_of_16bit(uint16_t value);

// Reads a picture in the channel order given. Returns nullopt and sets
// problem, naming the file, when it cannot be read.
std::optional<Image> read_image_file(const std::string& path, const ChannelOrder& channel_position,
                                     const ReadChoice& choice, ImageFacts* facts, Problem& problem);

// The same into the buffers given.
std::optional<Image> read_image_file(const std::string& path, const ChannelOrder& channel_position,
                                     const ReadChoice& choice, ImageFacts* facts, Problem& problem,
                                     ReadBuffers& buffers);

// The same with the file's own alpha, for a reader that wants the pixels alone.
std::optional<Image> read_image_file(const std::string& path, const ChannelOrder& channel_position, Problem& problem);

// The most memory one picture may take while it is read, beside the
// machine's own: a program that runs under a limit of its own (a fuzzer)
// sets it lower. 0, the default: the machine's memory alone.
void set_read_memory_bound(int64_t bytes);

// The colour of a file of half or float samples, placed as read_image_file
// places its pixels; nullopt without a problem for a file of 8 or 16 bits.
std::optional<ColourPicture> read_colour_file(const std::string& path, const ReadChoice& choice, Problem& problem);

// The facts of a file from its header alone.
std::optional<ImageFacts> image_file_facts(const std::string& path, const ReadChoice& choice, Problem& problem);

}  // namespace hostsim
