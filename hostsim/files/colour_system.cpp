/*
 * Spreads an image's 8-bit pixels into floats, four to a pixel, keeping the pixels' order.
 */
#include "hostsim/files/colour_system.h"

namespace hostsim {

ColourPicture colour_of(const Image& image, const ChannelOrder& order) {
  ColourPicture picture{image.width, image.height, {}};
  picture.rgba.resize(image.pixels.size() * 4);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const auto c = rgba_of(image.pixels[i], order);
    // Level 255 becomes 1.0, level 51 becomes 0.2.
    for (size_t k = 0; k < 4; ++k) picture.rgba[i * 4 + k] = static_cast<float>(c[k]) / 255.0f;
  }
  return picture;
}

}  // namespace hostsim
