/*
 * Chooses for each picture between the libspng path and the general store, and puts the image
 * pipeline in front of reads. A PNG wanted in RGBA order with no alpha channel named is tried with
 * libspng first; when the decoder reports neither success nor failure, the general store reads it.
 * Grey views follow the path's extension alone. Pixel memory travels with the read: it leaves the
 * caller's buffers for the image and comes back if the general store has to take over.
 */
#include "hostsim/app/frame_store.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "hostsim/app/png_decoding.h"

namespace hostsim {

namespace {

bool is_png(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // The comparison ignores case, so .PNG counts too. tolower is undefined for negative values,
  // hence the unsigned char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png";
}

// The largest picture read here: larger ones go to the general reader,
// which weighs them against the memory there is.
constexpr int64_t kMostPixels = int64_t{8192} * 8192;

bool takes_the_png_way(const std::string& path, const ChannelOrder& order, const ReadChoice& choice) {
  return is_png(path) && order == ChannelOrder::rgba() && choice.alpha_channel.empty();
}

ImageFacts rgba8_facts(const Image& image) {
  ImageFacts f;
  f.alpha_channel = "A";  // the image library's name for a PNG's alpha
  f.width = image.width;
  f.height = image.height;
  return f;
}

}  // namespace

std::optional<Image> read_frame(const ImageStore& general, const std::string& path, const ChannelOrder& order,
                                const ReadChoice& choice, ImageFacts* facts, Problem& problem, ReadBuffers& buffers) {
  if (takes_the_png_way(path, order, choice)) {
    Image image;
    // The old pixels' memory is reused for the new frame. On success it leaves with the returned
    // image, and buffers.pixels no longer holds it.
    image.pixels = std::move(buffers.pixels);
    std::string why;
    const PngDecoded png = decode_rgba8_png(path, kMostPixels, true, image, why);
    // A failed decode ends the read here, without a second try by the general store.
    if (png == PngDecoded::kFailed) return problem = {"", "cannot read image " + path + ": " + why}, std::nullopt;
    if (png == PngDecoded::kDone) {
      if (facts != nullptr) *facts = rgba8_facts(image);
      return image;
    }
    // Handed back so that the general reader can reuse the memory.
    buffers.pixels = std::move(image.pixels);
  }
  return general.read_reusing(path, order, choice, facts, problem, buffers);
}

Problem write_grey_view(const ImageStore& general, const std::string& path, const GreyLevels& grey,
                        std::vector<uint8_t>& png) {
  if (is_png(path)) return write_grey_png(path, grey, png);
  Image view;
  view.width = grey.width;
  view.height = grey.height;
  // Each level becomes a pixel with just its low byte set, 200 giving 0x000000C8, so the general
  // store must take a grey level from the low byte, as grey_levels_of does.
  view.pixels.assign(grey.levels.begin(), grey.levels.end());
  return general.write_grey(path, view);
}

FrameStore::FrameStore(const ImageStore& general, int cores)
    : general_(general), pipeline_(ImagePipeline::shares(cores).first, ImagePipeline::shares(cores).second, general) {}

std::optional<Image> FrameStore::read(const std::string& path, const ChannelOrder& order, const ReadChoice& choice,
                                      ImageFacts* facts, Problem& problem) const {
  return pipeline_.read(path, order, choice, facts, problem);
}

std::optional<ImageFacts> FrameStore::facts(const std::string& path, const ReadChoice& choice, Problem& problem) const {
  if (takes_the_png_way(path, ChannelOrder::rgba(), choice)) {
    Image header;
    std::string why;
    const PngDecoded png = decode_rgba8_png(path, kMostPixels, false, header, why);
    // Unlike in read_frame, a failure is not reported here: the general store tries the file and
    // its answer stands.
    if (png == PngDecoded::kDone) return rgba8_facts(header);
  }
  return general_.facts(path, choice, problem);
}

Problem FrameStore::write_grey(const std::string& path, const Image& image) const {
  std::vector<uint8_t> png;
  return write_grey_view(general_, path, grey_levels_of(image), png);
}

std::optional<ColourPicture> FrameStore::read_colour(const std::string& path, const ReadChoice& choice,
                                                     Problem& problem) const {
  // problem stays untouched, so no picture with no problem means there is no separate colour to
  // read.
  if (is_png(path)) return std::nullopt;
  return general_.read_colour(path, choice, problem);
}

bool FrameStore::can_write(const std::string& extension) const {
  return is_png("x." + extension) || general_.can_write(extension);
}

}  // namespace hostsim
