// hostsim's reading of image files on any bytes: what it makes of what the
// decoder reports (sizes, windows, channels, depths) and its choice of the
// alpha channel. The first byte picks the kind of file the bytes are given
// as, the second the alpha channel asked for; the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hostsim/app/image_reading.h"

namespace {

const char* const kExtensions[] = {"png", "exr", "tif", "tga", "bmp", "dpx", "hdr", "jpg"};
const char* const kChoices[] = {"", "A", "mask", "beauty.A"};

// One file for the process, rewritten for each input.
std::string scratch(const char* extension) {
  return "/tmp/mattelens-image-fuzz-" + std::to_string(::getpid()) + "." + extension;
}

void check(const std::string& path, const hostsim::ReadChoice& choice) {
  hostsim::Problem error;
  hostsim::ImageFacts facts;
  const auto image = hostsim::read_image_file(path, hostsim::ChannelOrder::rgba(), choice, &facts, error);
  if (image) {
    // A picture read is the display window, within the bound, every pixel there.
    if (image->width <= 0 || image->height <= 0 || image->width > hostsim::kLargestSide ||
        image->height > hostsim::kLargestSide)
      std::abort();
    if (image->pixels.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height)) std::abort();
    if (facts.width != image->width || facts.height != image->height) std::abort();
    // Without alpha a pixel is opaque, or transparent outside the data window.
    for (const uint32_t p : image->pixels)
      if (!facts.has_alpha && (p >> 24) != 255 && (p >> 24) != 0) std::abort();
  } else if (error.text().find(path) == std::string::npos) {
    std::abort();  // a failure names the file
  }
  hostsim::Problem header_error;
  if (const auto header = hostsim::image_file_facts(path, choice, header_error))
    if (header->width > hostsim::kLargestSide || header->height > hostsim::kLargestSide) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Under the fuzzer's memory limit: a picture declared larger is refused as
  // one larger than the machine's memory is.
  static const bool bounded = (hostsim::set_read_memory_bound(int64_t{256} << 20), true);
  (void)bounded;
  if (size < 2) return 0;
  const std::string path = scratch(kExtensions[data[0] % std::size(kExtensions)]);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data + 2, 1, size - 2, f);
  std::fclose(f);
  check(path, {kChoices[data[1] % std::size(kChoices)]});
  std::remove(path.c_str());
  return 0;
}
