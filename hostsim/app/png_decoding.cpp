#include "hostsim/app/png_decoding.h"

#include <spng.h>

#include <cstdio>
#include <memory>

namespace hostsim {

PngDecoded decode_rgba8_png(const std::string& path, int64_t most_pixels, bool pixels, Image& image, std::string& why) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return why = "cannot open the file", PngDecoded::kFailed;
  // The zlib stream's Adler-32 is not checked: each chunk's CRC-32, which
  // spng still checks and fails on, covers the same bytes, and the second
  // sum took a seventh of a range's whole time on a plain matte.
  const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32), spng_ctx_free);
  if (!ctx) return why = "out of memory", PngDecoded::kFailed;
  spng_ihdr header{};
  int error = spng_set_png_file(ctx.get(), file.get());
  if (error == 0) error = spng_get_ihdr(ctx.get(), &header);
  // A file spng cannot take at its header goes to the general reader, which says why.
  if (error != 0) return PngDecoded::kNotRgba8;
  const int64_t count = int64_t{header.width} * header.height;
  if (header.color_type != SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || header.bit_depth != 8 || count > most_pixels)
    return PngDecoded::kNotRgba8;
  image.width = static_cast<int32_t>(header.width);
  image.height = static_cast<int32_t>(header.height);
  if (!pixels) return PngDecoded::kDone;
  image.pixels.resize(static_cast<size_t>(count));
  const size_t bytes = image.pixels.size() * sizeof(uint32_t);
  size_t size = 0;
  error = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
  if (error == 0 && size != bytes) return why = "its pixels are not those its header declares", PngDecoded::kFailed;
  if (error == 0) error = spng_decode_image(ctx.get(), image.pixels.data(), bytes, SPNG_FMT_RGBA8, 0);
  if (error != 0) return why = spng_strerror(error), PngDecoded::kFailed;
  return PngDecoded::kDone;
}

}  // namespace hostsim
