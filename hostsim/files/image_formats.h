// How a program of hostsim's reads and writes pictures: the native program
// through OpenImageIO, the portable one through its own TGA code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hostsim/base/image.h"

namespace hostsim {

// Every writer puts its file in place whole or not at all: a failure, a full
// disk among them, returns false with an error naming the file and leaves
// neither a partial file under its name nor a temporary beside it.
struct ImageFormats {
  // Reads a picture as host pixels in the channel order given.
  std::function<std::optional<Image>(const std::string& path, const ChannelOrder& channel_position, std::string& error)>
      read;
  // Writes host pixels as an RGBA picture.
  std::function<bool(const std::string& path, const Image& image, const ChannelOrder& channel_position, std::string& error)>
      write_rgba;
  // Writes a grey view as an opaque grey picture.
  std::function<bool(const std::string& path, const Image& image, std::string& error)> write_grey;
  // Writes host pixels in the channel layout and depth of the file like, as
  // far as the format of path allows.
  std::function<bool(const std::string& path, const Image& image, const ChannelOrder& channel_position,
                     const std::string& like, std::string& error)>
      write_like;
  // Whether files ending in .extension can be written.
  std::function<bool(const std::string& extension)> can_write;
  // For a build that overlaps its work, each optional: a hint that path will
  // be read next; a grey view written in the background, done called (from
  // any thread) with the error or empty once the file is in place; the wait
  // for those writes, which ends every step; and the wait for everything
  // started in the background, reads ahead included, which ends a run.
  std::function<void(const std::string& path, const ChannelOrder& channel_position)> read_ahead;
  std::function<void(const std::string& path, const Image& image, std::function<void(const std::string& error)> done)>
      write_grey_later;
  std::function<void()> finish_writes;
  std::function<void()> finish_background;
  // A small opaque picture of the image, at most max_width wide, as a
  // data: URI for a page that must carry its pictures; null where no
  // encoder is at hand.
  std::function<std::string(const Image& image, const ChannelOrder& channel_position, int32_t max_width)> thumbnail;
};

}  // namespace hostsim
