#include "hostsim/app/grey_png.h"

#include <memory>
#include <string_view>

#include <spng.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  const uint32_t* from = image.pixels.data();
  uint8_t* to = grey.levels.data();
  const size_t n = image.pixels.size();
  size_t i = 0;
#if defined(__SSE2__)
  // On the host's thread, between the plug-in's save and its next call:
  // sixteen pixels at a time, each one's low byte kept (a grey view has its
  // level in every byte).
  const __m128i low = _mm_set1_epi32(0xFF);
  for (; i + 16 <= n; i += 16) {
    const auto* p = reinterpret_cast<const __m128i*>(from + i);
    const __m128i a = _mm_and_si128(_mm_loadu_si128(p), low), b = _mm_and_si128(_mm_loadu_si128(p + 1), low);
    const __m128i c = _mm_and_si128(_mm_loadu_si128(p + 2), low), d = _mm_and_si128(_mm_loadu_si128(p + 3), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
  }
#endif
  for (; i < n; ++i) to[i] = static_cast<uint8_t>(from[i] & 0xFF);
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

// Whether most pixels equal their left neighbour, on every eighth row: a
// matte of flat areas, not grain.
bool mostly_flat(const GreyLevels& grey) {
  size_t same = 0, seen = 0;
  const auto width = static_cast<size_t>(grey.width);
  for (size_t y = 0; y < static_cast<size_t>(grey.height); y += 8) {
    const uint8_t* row = grey.levels.data() + y * width;
    for (size_t x = 1; x < width; ++x) same += row[x] == row[x - 1];
    seen += width - 1;
  }
  return 2 * same >= seen;
}

// Whatever an encoder of ours sets: the size and kind of picture, zlib's
// level, strategy and filters. The bytes go to png, in place of its own.
struct PngChoice {
  int32_t width = 0, height = 0;
  uint8_t colour_type = SPNG_COLOR_TYPE_GRAYSCALE;
  int strategy = 1;  // Z_FILTERED
  int filters = SPNG_FILTER_CHOICE_SUB;
};

bool encode_png(const PngChoice& choice, const uint8_t* bytes, size_t size, std::vector<uint8_t>& png,
                std::string& why) {
  const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) {
    why = "out of memory";
    return false;
  }
  png.clear();
  spng_set_png_stream(ctx.get(), append_to, &png);
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 4);
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, choice.strategy);
  spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, choice.filters);
  spng_ihdr header{};
  header.width = static_cast<uint32_t>(choice.width);
  header.height = static_cast<uint32_t>(choice.height);
  header.bit_depth = 8;
  header.color_type = choice.colour_type;
  int error = spng_set_ihdr(ctx.get(), &header);
  if (error == 0) error = spng_encode_image(ctx.get(), bytes, size, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (error != 0) why = spng_strerror(error);
  return error == 0;
}

}  // namespace

bool encode_grey_png(const GreyLevels& grey, std::vector<uint8_t>& png, std::string& why) {
  // Measured on 1920 x 1080 views (bench_png_encoding): a matte of large
  // flat areas (a figure over transparency) is smallest through zlib's
  // matches, level 4 after the sub filter with the filtered strategy: 7 ms
  // for 16.7 KiB, where runs alone give 71 KiB. Grain over the whole frame
  // has no matches to find: runs alone with the filter chosen row by row
  // write it in 38 ms at 936 KiB, where the matches took 60 ms for 957.
  const bool flat = mostly_flat(grey);
  const PngChoice choice{grey.width, grey.height, SPNG_COLOR_TYPE_GRAYSCALE, flat ? 1 : 3,  // Z_FILTERED, Z_RLE
                         flat ? SPNG_FILTER_CHOICE_SUB : SPNG_FILTER_CHOICE_ALL};
  return encode_png(choice, grey.levels.data(), grey.levels.size(), png, why);
}

bool encode_rgb_png(const RgbPicture& picture, std::vector<uint8_t>& png, std::string& why) {
  const PngChoice choice{picture.width, picture.height, SPNG_COLOR_TYPE_TRUECOLOR, 1, SPNG_FILTER_CHOICE_ALL};
  return encode_png(choice, picture.rgb.data(), picture.rgb.size(), png, why);
}

Problem write_grey_png(const std::string& path, const GreyLevels& grey, std::vector<uint8_t>& png) {
  std::string why;
  if (!encode_grey_png(grey, png, why)) return {"", "cannot write image " + path + ": " + why};
  return write_file_atomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

}  // namespace hostsim
