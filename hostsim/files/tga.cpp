/*
 * Converts between TGA files and images whose pixels are words in the host's channel order.
 * Reading loads the whole file, checks the header, unpacks the pixels into one flat buffer in file
 * order, and only then builds the image, turning rows and channels as needed. Both writers lay
 * their pixels out as bytes and share one function that puts the header in front. The store at the
 * end offers these functions through the ImageStore interface.
 */
#include "hostsim/files/tga.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "hostsim/files/file_io.h"

namespace hostsim {

namespace {

// Header fields are little-endian; pixels are blue, green, red[, alpha].
Problem write_file(const std::string& path, int32_t width, int32_t height, int bytes_per_pixel,
                   const std::vector<uint8_t>& pixels) {
  // The header has 16 bits for each side, so 65535 is the largest that fits.
  if (width > 0xFFFF || height > 0xFFFF) return {"", "cannot write " + path + ": too large for TGA"};
  // The fields left at zero say that there is no identification text, no colour map and no offset,
  // so the pixels follow the 18 bytes directly.
  uint8_t header[18] = {};
  header[2] = bytes_per_pixel == 1 ? 3 : 2;  // grey or true colour, uncompressed
  header[12] = static_cast<uint8_t>(width);
  header[13] = static_cast<uint8_t>(width >> 8);
  // Low byte first: a height of 1080, 0x0438, is stored as 0x38, 0x04.
  header[14] = static_cast<uint8_t>(height);
  header[15] = static_cast<uint8_t>(height >> 8);
  header[16] = static_cast<uint8_t>(bytes_per_pixel * 8);
  header[17] = static_cast<uint8_t>(0x20 | (bytes_per_pixel == 4 ? 8 : 0));  // top row first; alpha bits
  std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
  return write_file_atomically(path, bytes);
}

}  // namespace

// Returns nothing, with problem set, on the first check that fails; on success problem is left as
// it was.
std::optional<Image> read_tga(const std::string& path, const ChannelOrder& channel_position, Problem& problem) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto bad = [&](const char* why) -> std::optional<Image> {
    problem = {"", "cannot read image " + path + ": " + why};
    return std::nullopt;
  };
  // The buffer iterators do not set the stream's state, so a failure seen here comes from opening.
  // An empty file passes and is caught by the size check below, which must come before any header
  // byte is read.
  if (!in.eof() && !in) return bad("cannot open it");
  if (data.size() < 18) return bad("too short for a TGA header");
  const int type = data[2];
  const int width = data[12] | data[13] << 8, height = data[14] | data[15] << 8;
  const int bpp = data[16] / 8;
  const bool top_first = (data[17] & 0x20) != 0;
  // Types 2 and 3 are plain colour and grey, 10 and 11 their run-length forms. A file with a
  // colour map is refused, so below only the identification text has to be skipped.
  if ((type != 2 && type != 3 && type != 10 && type != 11) || (bpp != 1 && bpp != 3 && bpp != 4) || data[1] != 0)
    return bad("not an uncompressed or run-length TGA of 8, 24 or 32 bits");
  // Byte 0 is the length of that text: with 5 bytes of it the pixels start at 23.
  size_t at = 18 + data[0];
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> raw;
  raw.reserve(count * static_cast<size_t>(bpp));
  const size_t pixel = static_cast<size_t>(bpp);
  // Counts bytes over the whole picture, not by row, so a packet may run on into the next row. A
  // picture with a zero side skips the loop.
  while (raw.size() < count * pixel) {
    if (type == 2 || type == 3) {
      // Checked before the iterators are formed, which must not pass the end of data. Bytes after
      // the pixels are ignored.
      if (data.size() < at + count * pixel) return bad("cut short");
      raw.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + count * pixel));
      break;
    }
    if (at >= data.size()) return bad("cut short");
    const uint8_t packet = data[at++];
    // The low seven bits hold the count less one, the top bit marks a run. At 3 bytes a pixel,
    // 0x84 is one stored pixel repeated 5 times (3 bytes), 0x04 is 5 stored pixels (15 bytes).
    const size_t n = (packet & 0x7F) + 1u;
    const size_t bytes = packet & 0x80 ? pixel : n * pixel;
    // A packet must fit both in what is left of the file and in what is left of the picture; so
    // raw ends at exactly the expected size.
    if (data.size() < at + bytes || raw.size() + n * pixel > count * pixel) return bad("damaged run-length data");
    for (size_t k = 0; k < n; ++k)
      raw.insert(raw.end(), data.begin() + static_cast<std::ptrdiff_t>(at + (packet & 0x80 ? 0 : k * pixel)),
                 data.begin() + static_cast<std::ptrdiff_t>(at + (packet & 0x80 ? 0 : k * pixel) + pixel));
    at += bytes;
  }
  Image image = make_image(width, height);
  for (int y = 0; y < height; ++y) {
    // The image has its top row first. In a file stored bottom up with 4 rows, y 0 takes row 3.
    const int row = top_first ? y : height - 1 - y;
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &raw[(static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)) * pixel];
      // A grey file's single byte serves as all three colours.
      const uint8_t b = p[0], g = bpp >= 3 ? p[1] : p[0], r = bpp >= 3 ? p[2] : p[0];
      const uint8_t a = bpp == 4 ? p[3] : 255;
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          host_pixel(channel_position, r, g, b, a);
    }
  }
  return image;
}

Problem write_tga_rgba(const std::string& path, const Image& image, const ChannelOrder& channel_position) {
  std::vector<uint8_t> bgra(image.pixels.size() * 4);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    // rgba_of undoes the host's order, and the bytes are then stored blue first, as the file wants
    // them.
    const auto rgba = rgba_of(image.pixels[i], channel_position);
    bgra[i * 4 + 0] = rgba[2];
    bgra[i * 4 + 1] = rgba[1];
    bgra[i * 4 + 2] = rgba[0];
    bgra[i * 4 + 3] = rgba[3];
  }
  return write_file(path, image.width, image.height, 4, bgra);
}

// Takes the low byte of each word as the level. No channel order is passed, so the caller must
// have the level in that byte.
Problem write_tga_grey(const std::string& path, const Image& image) {
  std::vector<uint8_t> grey(image.pixels.size());
  for (size_t i = 0; i < image.pixels.size(); ++i) grey[i] = static_cast<uint8_t>(image.pixels[i] & 0xFF);
  return write_file(path, image.width, image.height, 1, grey);
}

namespace {

// No encoder for thumbnails, no threads: a report of this build shows the
// numbers without pictures, and it reads and writes one file at a time.
class TgaStore : public ImageStore {
 public:
  // TGA's alpha is its fourth channel; a file without one reads as opaque.
  std::optional<Image> read(const std::string& path, const ChannelOrder& order, const ReadChoice&, ImageFacts*,
                            Problem& problem) const override {
    // The read choice and the image facts are not used: the facts are not filled in.
    return read_tga(path, order, problem);
  }
  Problem write_rgba(const std::string& path, const Image& image, const ChannelOrder& order) const override {
    return write_tga_rgba(path, image, order);
  }
  Problem write_grey(const std::string& path, const Image& image) const override { return write_tga_grey(path, image); }
  // A changed picture keeps its name; TGA is written with colour and alpha whatever it held.
  Problem write_like(const std::string& path, const Image& image, const ChannelOrder& order,
                     const std::string&) const override {
    return write_tga_rgba(path, image, order);
  }
  // An exact match: "TGA" or ".tga" gives false.
  bool can_write(const std::string& extension) const override { return extension == "tga"; }
};

}  // namespace

const ImageStore& tga_formats() {
  // Built at the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const TgaStore store;
  return store;
}

}  // namespace hostsim
