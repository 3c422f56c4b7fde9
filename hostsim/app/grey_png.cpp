#include "hostsim/app/grey_png.h"

#include <memory>
#include <string_view>

#include <spng.h>

#include "hostsim/files/file_io.h"

namespace hostsim {

GreyLevels grey_levels_of(const Image& image) {
  GreyLevels grey;
  grey_levels_into(image, grey);
  return grey;
}

void grey_levels_into(const Image& image, GreyLevels& grey) {
  grey.width = image.width;
  grey.height = image.height;
  grey.levels.resize(image.pixels.size());
  for (size_t i = 0; i < image.pixels.size(); ++i) grey.levels[i] = static_cast<uint8_t>(image.pixels[i] & 0xFF);
}

namespace {

// The encoder's output appended to the caller's buffer, whose memory a
// writer keeps from one view to the next.
int append_to(spng_ctx*, void* user, void* data, size_t length) {
  auto& png = *static_cast<std::vector<uint8_t>*>(user);
  const auto* bytes = static_cast<const uint8_t*>(data);
  png.insert(png.end(), bytes, bytes + length);
  return 0;
}

}  // namespace

bool encode_grey_png(const GreyLevels& grey, std::vector<uint8_t>& png, std::string& why) {
  const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) {
    why = "out of memory";
    return false;
  }
  // Measured on 1920 x 1080 views (bench_png_encoding): level 4, the sub
  // filter and zlib's filtered strategy write a noisy matte in 70 ms at
  // 957 KiB and a figure over transparency in 7 ms at 16.6 KiB, where
  // level 1 with every filter tried took 41 ms for 1079 KiB and 12 ms for 27.4.
  png.clear();
  spng_set_png_stream(ctx.get(), append_to, &png);
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 4);
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, 1);  // Z_FILTERED
  spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
  spng_ihdr header{};
  header.width = static_cast<uint32_t>(grey.width);
  header.height = static_cast<uint32_t>(grey.height);
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
  int error = spng_set_ihdr(ctx.get(), &header);
  if (error == 0)
    error = spng_encode_image(ctx.get(), grey.levels.data(), grey.levels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (error != 0) why = spng_strerror(error);
  return error == 0;
}

Problem write_grey_png(const std::string& path, const GreyLevels& grey, std::vector<uint8_t>& png) {
  std::string why;
  if (!encode_grey_png(grey, png, why)) return {"", "cannot write image " + path + ": " + why};
  return write_file_atomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

}  // namespace hostsim
