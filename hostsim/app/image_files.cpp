/*
 * Writes host pixels to image files and offers the result as two stores: a plain one that does
 * each thing on the caller's thread, and one that puts the frame store's pipeline before it.
 * Writers first unpack pixels into tightly packed 8-bit channels. Grey PNGs then go to the libspng
 * encoder, and the rest go through write_bytes, which encodes the whole picture before anything
 * takes the place of the file at path. Both stores are function statics made on first use, and the
 * timeout and abandoned-read calls act on the pipeline one.
 */
#include "hostsim/app/image_files.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imageio.h>
#include <OpenImageIO/strutil.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "hostsim/app/frame_store.h"
#include "hostsim/app/grey_png.h"
#include "hostsim/app/thumbnail_uri.h"
#include "hostsim/base/cores.h"
#include "hostsim/files/file_io.h"

namespace hostsim {

namespace {
using OIIO::ImageSpec;
using OIIO::TypeDesc;
}  // namespace

namespace {

// Encodes the picture and puts it at path whole or not at all: into memory
// and through the checked atomic write where the writer takes an I/O proxy
// (nearly all do), else into a temporary file beside path that is flushed to
// the disk before it is renamed.
Problem write_bytes(const std::string& path, ImageSpec header, const uint8_t* data) {
  auto fail = [&](const std::string& why) { return Problem{"", "cannot write image " + path + ": " + why}; };
  auto out = OIIO::ImageOutput::create(path);
  if (!out) return fail(OIIO::geterror());
  if (header.nchannels == 4 || header.nchannels == 2) {
    // Alpha is last in both layouts, index 3 of 4 or 1 of 2. The attribute tells the writer that
    // colour is not multiplied by alpha, so it does not treat the values as premultiplied.
    header.alpha_channel = header.nchannels - 1;
    header.attribute("oiio:UnassociatedAlpha", 1);
  }
  const auto channels = static_cast<size_t>(header.nchannels);
  // Strides are in bytes: a row of 1920 RGBA pixels is 7680.
  const OIIO::stride_t row = static_cast<OIIO::stride_t>(static_cast<size_t>(header.width) * channels);
  // Stops at the first step that fails. close() is part of the success, since a writer may put out
  // its last bytes there.
  auto encode = [&](const std::string& to) {
    return out->open(to, header) &&
           out->write_image(TypeDesc::UINT8, data, static_cast<OIIO::stride_t>(channels), row) && out->close();
  };
  if (out->supports("ioproxy")) {
    std::vector<unsigned char> bytes;
    OIIO::Filesystem::IOVecOutput memory(bytes);
    // The proxy has to be set before open(). With it, path serves as a name and the encoded bytes
    // land in memory.
    if (!out->set_ioproxy(&memory) || !encode(path)) return fail(out->geterror());
    return write_file_atomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  const std::string extension = std::filesystem::path(path).extension().string();
  Problem problem;
  const std::string temporary = make_temporary_beside(path, extension, problem);
  if (temporary.empty()) return problem;
  if (!encode(temporary)) {
    std::filesystem::remove(temporary);
    return fail(out->geterror());
  }
  // The file is closed by now, so the flush covers all of its bytes. Renaming before the flush
  // could leave a cut-off file at path after a crash.
  if (Problem unsynced = sync_file(temporary)) {
    std::filesystem::remove(temporary);
    return unsynced;
  }
  return replace_with(temporary, path);
}

}  // namespace

Problem write_rgba_file(const std::string& path, const Image& image, const ChannelOrder& channel_position) {
  std::vector<uint8_t> data(image.pixels.size() * 4);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const auto rgba = rgba_of(image.pixels[i], channel_position);
    std::copy(rgba.begin(), rgba.end(), data.begin() + static_cast<std::ptrdiff_t>(i * 4));
  }
  return write_bytes(path, ImageSpec(image.width, image.height, 4, TypeDesc::UINT8), data.data());
}

Problem write_grey_file(const std::string& path, const Image& image) {
  return write_grey_levels(path, grey_levels_of(image));
}

Problem write_grey_levels(const std::string& path, const GreyLevels& grey) {
  std::vector<uint8_t> png;
  return write_grey_levels(path, grey, png);
}

// The extension decides, in any case: .png goes to libspng with the caller's buffer, and other
// formats are written with one channel by the image library, leaving png unused.
Problem write_grey_levels(const std::string& path, const GreyLevels& grey, std::vector<uint8_t>& png) {
  if (OIIO::Strutil::iequals(std::filesystem::path(path).extension().string(), ".png"))
    return write_grey_png(path, grey, png);
  return write_bytes(path, ImageSpec(grey.width, grey.height, 1, TypeDesc::UINT8), grey.levels.data());
}

Problem write_image_like(const std::string& path, const Image& image, const ChannelOrder& channel_position,
                         const std::string& like) {
  int channels = 4;
  TypeDesc type = TypeDesc::UINT8;
  OIIO::ImageBuf original;
  // Reads the header, not the pixels. If like cannot be opened, the defaults above stand: four
  // channels of 8 bits.
  if (original.init_spec(like, 0, 0)) {
    const ImageSpec& layout = original.nativespec();
    // A file with more than four channels, such as a render with extra layers, is written as RGBA.
    channels = std::clamp(layout.nchannels, 1, 4);
    type = layout.format;
  }
  // Grey pictures take the red channel: the plug-in's views have all three equal.
  const int alpha = channels == 4 || channels == 2 ? channels - 1 : -1;
  const auto n = static_cast<size_t>(channels);
  std::vector<uint8_t> data(image.pixels.size() * n);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const auto rgba = rgba_of(image.pixels[i], channel_position);
    uint8_t* p = &data[i * n];
    // With 2 channels, p[0] takes red and p[1] alpha; with 3, red, green and blue are copied and
    // alpha is dropped.
    for (int c = 0; c < (channels >= 3 ? 3 : 1); ++c) p[c] = rgba[static_cast<size_t>(c)];
    if (alpha >= 0) p[alpha] = rgba[3];
  }
  // The data stays 8-bit whatever type says; the library converts as it writes, so 255 becomes
  // 65535 in a 16-bit file and 1.0 in a float one.
  return write_bytes(path, ImageSpec(image.width, image.height, channels, type), data.data());
}

bool can_write_extension(const std::string& extension) {
  if (extension.empty()) return false;
  // The writer is picked by the name's extension; no file is opened or made. The extension comes
  // without its dot.
  return OIIO::ImageOutput::create("x." + extension) != nullptr;
}

namespace {

// The image library alone: each thing done at once, on the caller's thread.
class PlainStore : public ImageStore {
 public:
  std::optional<Image> read(const std::string& path, const ChannelOrder& order, const ReadChoice& choice,
                            ImageFacts* facts, Problem& problem) const override {
    return read_image_file(path, order, choice, facts, problem);
  }
  std::optional<Image> read_reusing(const std::string& path, const ChannelOrder& order, const ReadChoice& choice,
                                    ImageFacts* facts, Problem& problem, ReadBuffers& buffers) const override {
    return read_image_file(path, order, choice, facts, problem, buffers);
  }
  std::optional<ImageFacts> facts(const std::string& path, const ReadChoice& choice, Problem& problem) const override {
    return image_file_facts(path, choice, problem);
  }
  std::optional<ColourPicture> read_colour(const std::string& path, const ReadChoice& choice,
                                           Problem& problem) const override {
    return read_colour_file(path, choice, problem);
  }
  Problem write_rgba(const std::string& path, const Image& image, const ChannelOrder& order) const override {
    return write_rgba_file(path, image, order);
  }
  Problem write_grey(const std::string& path, const Image& image) const override {
    return write_grey_file(path, image);
  }
  Problem write_like(const std::string& path, const Image& image, const ChannelOrder& order,
                     const std::string& like) const override {
    return write_image_like(path, image, order, like);
  }
  bool can_write(const std::string& extension) const override { return can_write_extension(extension); }
  std::string thumbnail(const Image& image, const ChannelOrder& order, int32_t max_width) const override {
    return thumbnail_uri(image, order, max_width);
  }
};

// Made on the first call, for the cores it names.
const FrameStore& file_store(int cores = 0) {
  // The first call fixes the size and later values of cores are ignored. set_read_timeout() and
  // reads_abandoned() also make the store, for the cores in use, so image_file_formats() must come
  // before them if its count is to hold. The plain store is finished first and therefore destroyed
  // last, which keeps the frame store's reference to it valid to the end.
  static const FrameStore store(plain_image_formats(), cores > 0 ? cores : cores_in_use().cores);
  return store;
}

}  // namespace

const ImageStore& plain_image_formats() {
  static const PlainStore store;
  return store;
}

const ImageStore& image_file_formats(int cores) { return file_store(cores); }

// The store is const but its pipeline is mutable, so the timeout can be changed here; it applies
// to the one pipeline that users of image_file_formats() share.
void set_read_timeout(std::chrono::milliseconds timeout) { file_store().pipeline().read_timeout = timeout; }

bool reads_abandoned() { return file_store().pipeline().abandoned_reads(); }

}  // namespace hostsim
