// How a program of hostsim's reads and writes pictures: the native program
// through OpenImageIO, the portable one through its own TGA code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hostsim/image.h"

namespace hostsim {

struct ImageFormats {
  // Reads a picture as host pixels in the channel order given.
  std::function<std::optional<Image>(const std::string& path, const int8_t channel_position[4], std::string& error)>
      read;
  // Writes host pixels as an RGBA picture.
  std::function<bool(const std::string& path, const Image& image, const int8_t channel_position[4], std::string& error)>
      write_rgba;
  // Writes a grey view as an opaque grey picture.
  std::function<bool(const std::string& path, const Image& image, std::string& error)> write_grey;
};

}  // namespace hostsim
