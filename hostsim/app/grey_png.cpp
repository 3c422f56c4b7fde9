#include "hostsim/app/grey_png.h"

#include <cstdlib>
#include <memory>

#include <spng.h>

namespace hostsim {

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
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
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
  size_t size = 0;
  void* bytes = error == 0 ? spng_get_png_buffer(ctx.get(), &size, &error) : nullptr;
  if (bytes == nullptr) {
    why = spng_strerror(error);
    return false;
  }
  const auto* first = static_cast<const uint8_t*>(bytes);
  png.assign(first, first + size);
  std::free(bytes);
  return true;
}

}  // namespace hostsim
