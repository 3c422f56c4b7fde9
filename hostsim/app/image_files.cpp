#include "hostsim/app/image_files.h"

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace hostsim {

namespace {
using OIIO::ImageSpec;
using OIIO::TypeDesc;
}  // namespace

std::optional<Image> read_image_file(const std::string& path, const int8_t channel_position[4], std::string& error) {
  // Pixels stay as stored: colour not multiplied by alpha, as the host keeps them.
  ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  OIIO::ImageBuf picture(path, 0, 0, nullptr, &config);
  if (!picture.read(0, 0, true, TypeDesc::UINT8)) {
    error = "cannot read image " + path + ": " + picture.geterror();
    return std::nullopt;
  }
  const OIIO::ROI area = picture.roi();
  const int channels = picture.nchannels();
  std::vector<uint8_t> data(static_cast<size_t>(area.width()) * static_cast<size_t>(area.height()) *
                            static_cast<size_t>(channels));
  if (!picture.get_pixels(area, TypeDesc::UINT8, data.data())) {
    error = "cannot read image " + path + ": " + picture.geterror();
    return std::nullopt;
  }
  Image image = make_image(area.width(), area.height());
  // Grey with alpha, or colour with alpha: alpha is the last channel.
  const int alpha = channels == 4 || channels == 2 ? channels - 1 : -1;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint8_t* p = &data[i * static_cast<size_t>(channels)];
    const uint8_t r = p[0];
    const uint8_t g = channels >= 3 ? p[1] : p[0];
    const uint8_t b = channels >= 3 ? p[2] : p[0];
    const uint8_t a = alpha >= 0 ? p[alpha] : 255;
    image.pixels[i] = host_pixel(channel_position, r, g, b, a);
  }
  return image;
}

namespace {

bool write_bytes(const std::string& path, int width, int height, int channels, const uint8_t* data,
                 std::string& error) {
  auto out = OIIO::ImageOutput::create(path);
  if (!out) {
    error = "cannot write image " + path + ": " + OIIO::geterror();
    return false;
  }
  ImageSpec header(width, height, channels, TypeDesc::UINT8);
  if (channels == 4) {
    header.alpha_channel = 3;
    header.attribute("oiio:UnassociatedAlpha", 1);
  }
  if (!out->open(path, header) || !out->write_image(TypeDesc::UINT8, data) || !out->close()) {
    error = "cannot write image " + path + ": " + out->geterror();
    return false;
  }
  return true;
}

}  // namespace

bool write_rgba_file(const std::string& path, const Image& image, const int8_t channel_position[4],
                     std::string& error) {
  std::vector<uint8_t> data(image.pixels.size() * 4);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const auto rgba = rgba_of(image.pixels[i], channel_position);
    std::copy(rgba.begin(), rgba.end(), data.begin() + static_cast<std::ptrdiff_t>(i * 4));
  }
  return write_bytes(path, image.width, image.height, 4, data.data(), error);
}

bool write_grey_file(const std::string& path, const Image& image, std::string& error) {
  std::vector<uint8_t> data(image.pixels.size());
  for (size_t i = 0; i < image.pixels.size(); ++i) data[i] = static_cast<uint8_t>(image.pixels[i] & 0xFF);
  return write_bytes(path, image.width, image.height, 1, data.data(), error);
}

}  // namespace hostsim
