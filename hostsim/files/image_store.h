// How a program of hostsim's reads and writes pictures: the native program
// through OpenImageIO, the portable one through its own TGA code. A store
// that overlaps its work with the plug-in's hands out a background writer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/base/image.h"
#include "hostsim/base/problem.h"

namespace hostsim {

// Which channel of a file is its alpha: the one the file declares, unless
// the user names another (a mask, say).
struct ReadChoice {
  std::string alpha_channel;  // empty: the file's own

  friend auto operator<=>(const ReadChoice&, const ReadChoice&) = default;
};

// Buffers a reader keeps from one frame to the next, so that a range's
// frames are decoded into memory already touched: the picture's pixels
// (moved into the image read) and the decoder's samples.
struct ReadBuffers {
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> samples;
};

// What reading a file learnt besides its pixels.
struct ImageFacts {
  bool has_alpha = true;      // false: no alpha channel, the pixels read as opaque
  std::string alpha_channel;  // the channel taken as alpha
  int32_t width = 0, height = 0;
};

// A picture's colour as its file holds it, for a viewer that shows it through
// a display's transform: RGBA floats a pixel, row after row, in the same
// place as the host's image of it (the data window in the display window,
// transparent outside).
struct ColourPicture {
  int32_t width = 0, height = 0;
  std::vector<float> rgba;
};

// Reads ahead and writes saved views while the plug-in goes on.
class BackgroundWriter {
 public:
  virtual ~BackgroundWriter() = default;
  // A hint that path will be read next.
  virtual void read_ahead(const std::string& path, const ChannelOrder& channel_position, const ReadChoice& choice) = 0;
  // A grey view written in the background; done is called (from any
  // thread) with the problem, or none, once the file is in place, in the
  // order the views were handed over.
  virtual void write_grey(const std::string& path, const Image& image,
                          std::function<void(const Problem& problem)> done) = 0;
  // The wait for those writes, which ends every step.
  virtual void finish_writes() = 0;
  // The wait for everything started in the background, reads ahead
  // included, which ends a run.
  virtual void finish_background() = 0;
};

// Every writer puts its file in place whole or not at all: a failure, a full
// disk among them, returns a problem naming the file and leaves neither a
// partial file under its name nor a temporary beside it.
class ImageStore {
 public:
  virtual ~ImageStore() = default;
  // Reads a picture as host pixels in the channel order given; facts, when
  // given, learn what the file held.
  virtual std::optional<Image> read(const std::string& path, const ChannelOrder& channel_position,
                                    const ReadChoice& choice, ImageFacts* facts, Problem& problem) const = 0;
  // The same, decoding into the buffers given where the store can.
  virtual std::optional<Image> read_reusing(const std::string& path, const ChannelOrder& channel_position,
                                            const ReadChoice& choice, ImageFacts* facts, Problem& problem,
                                            ReadBuffers&) const {
    return read(path, channel_position, choice, facts, problem);
  }
  // What a file holds, from its header alone; nullopt, with problem set, when
  // it cannot be read, and for a store that cannot tell without reading.
  virtual std::optional<ImageFacts> facts(const std::string&, const ReadChoice&, Problem&) const {
    return std::nullopt;
  }
  // The file's colour as floats, for a file of half or float samples; nullopt
  // for one of 8 or 16 bits (the host's image holds its colour already), and
  // with problem set when it cannot be read.
  virtual std::optional<ColourPicture> read_colour(const std::string&, const ReadChoice&, Problem&) const {
    return std::nullopt;
  }
  // Writes host pixels as an RGBA picture.
  virtual Problem write_rgba(const std::string& path, const Image& image,
                             const ChannelOrder& channel_position) const = 0;
  // Writes a grey view as an opaque grey picture.
  virtual Problem write_grey(const std::string& path, const Image& image) const = 0;
  // Writes host pixels in the channel layout and depth of the file like, as
  // far as the format of path allows.
  virtual Problem write_like(const std::string& path, const Image& image, const ChannelOrder& channel_position,
                             const std::string& like) const = 0;
  // Whether files ending in .extension can be written.
  virtual bool can_write(const std::string& extension) const = 0;
  // A small opaque picture of the image, at most max_width wide, as a data:
  // URI for a page that must carry its pictures; empty where no encoder is at hand.
  virtual std::string thumbnail(const Image&, const ChannelOrder&, int32_t) const { return {}; }
  // A picture read here that its holder lets go, for a store that reads the
  // next into its memory.
  virtual void recycle(Image&&) const {}
  // The background writer, or null for a store that does each thing at once.
  virtual BackgroundWriter* background() const { return nullptr; }
};

}  // namespace hostsim
