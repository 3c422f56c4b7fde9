#include "hostsim/files/viewer_picture.h"

namespace hostsim {

Image viewer_picture(const Image& view, const int8_t channel_position[4], bool checker) {
  const int8_t rgba_order[4] = {0, 1, 2, 3};
  Image out = make_image(view.width, view.height);
  for (int32_t y = 0; y < view.height; ++y) {
    for (int32_t x = 0; x < view.width; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(view.width) + static_cast<size_t>(x);
      auto rgba = rgba_of(view.pixels[i], channel_position);
      if (checker) {
        const unsigned square = ((x / 8) + (y / 8)) % 2 == 0 ? 0xCCu : 0x99u;
        const unsigned a = rgba[3];
        for (int c = 0; c < 3; ++c)
          rgba[static_cast<size_t>(c)] =
              static_cast<uint8_t>((rgba[static_cast<size_t>(c)] * a + square * (255 - a) + 127) / 255);
      }
      out.pixels[i] = host_pixel(rgba_order, rgba[0], rgba[1], rgba[2], 255);
    }
  }
  return out;
}

}  // namespace hostsim
