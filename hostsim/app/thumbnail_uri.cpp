/*
 * Shrinks a picture by picking pixels, encodes it as an RGB PNG and returns that as base64 text
 * behind a data URI prefix. On failure the encoder's reason is dropped.
 */
#include "hostsim/app/thumbnail_uri.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <openssl/evp.h>

#include "hostsim/app/grey_png.h"

namespace hostsim {

namespace {

RgbPicture sampled(const Image& image, const ChannelOrder& channel_position, int32_t max_width) {
  RgbPicture small;
  small.width = std::min(image.width, max_width);
  // The product is taken in 64 bits so that it cannot overflow. 1920 x 1080 at 320 gives 180 rows;
  // 4000 x 5 at 320 gives 0, raised to 1.
  small.height = std::max(1, static_cast<int32_t>(int64_t{image.height} * small.width / image.width));
  small.rgb.resize(static_cast<size_t>(small.width) * static_cast<size_t>(small.height) * 3);
  uint8_t* to = small.rgb.data();
  for (int32_t y = 0; y < small.height; ++y) {
    const auto row = static_cast<size_t>(int64_t{y} * image.height / small.height) * static_cast<size_t>(image.width);
    for (int32_t x = 0; x < small.width; ++x, to += 3) {
      const auto c =
          rgba_of(image.pixels[row + static_cast<size_t>(int64_t{x} * image.width / small.width)], channel_position);
      // Alpha is left out, so a transparent pixel shows its stored colour.
      std::copy(c.begin(), c.begin() + 3, to);
    }
  }
  return small;
}

}  // namespace

std::string thumbnail_uri(const Image& image, const ChannelOrder& channel_position, int32_t max_width) {
  if (image.width <= 0 || image.height <= 0 || max_width <= 0) return {};
  std::vector<uint8_t> png;
  std::string why;
  if (!encode_rgb_png(sampled(image, channel_position, max_width), png, why)) return {};
  // OpenSSL's base64 (the program links it already, for the live host's
  // server): four characters for every three bytes, and the end padded.
  constexpr std::string_view kPrefix = "data:image/png;base64,";
  // The extra byte takes the NUL that EVP_EncodeBlock writes after the text; its return value does
  // not count it, so the resize below cuts it off. 100 bytes of PNG need 136 characters.
  std::string uri(kPrefix.size() + (png.size() + 2) / 3 * 4 + 1, '\0');
  uri.replace(0, kPrefix.size(), kPrefix);
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(uri.data() + kPrefix.size()), png.data(),
                                      static_cast<int>(png.size()));
  uri.resize(kPrefix.size() + static_cast<size_t>(written));
  return uri;
}

}  // namespace hostsim
