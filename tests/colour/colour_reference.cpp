// What the live view's source must show through a display and view, worked
// out apart from the host, for the browser tests to hold the page to.
//
//   colour_reference plate FILE WIDTH HEIGHT
//     writes a scene-linear plate as a half-float OpenEXR: a ramp of
//     1/64 to 16 across, warm above and cool below, under a soft disk of alpha
//   colour_reference view CONFIG FILE DISPLAY VIEW EXPOSURE GAMMA OUT
//     writes the RGBA bytes FILE shows as, row after row: CONFIG is a config
//     file, read by OpenColorIO, or "built-in", whose two views are the sRGB
//     curve and the numbers as they are, written out here as formulas
//
// With a config, the transform is built another way than the host builds it:
// the file's colour space (by the config's file rules) to scene-linear, the
// exposure as a multiplication there, then scene-linear to the display and
// view, then the gamma; a view of data takes the numbers as they are.
#include <OpenColorIO/OpenColorIO.h>
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace OCIO = OCIO_NAMESPACE;

namespace {

int write_plate(const std::string& file, int width, int height) {
  std::vector<float> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  const double radius = 0.4 * std::min(width, height), soft = 0.1 * std::min(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      const double v = std::exp2(10.0 * x / width - 6.0);
      const bool warm = y < height / 2;
      p[0] = static_cast<float>(v * (warm ? 1.0 : 0.5));
      p[1] = static_cast<float>(v * 0.8);
      p[2] = static_cast<float>(v * (warm ? 0.5 : 1.0));
      const double d = std::hypot(x - width / 2.0, y - height / 2.0);
      p[3] = static_cast<float>(std::clamp((radius - d) / soft, 0.0, 1.0));
    }
  auto out = OIIO::ImageOutput::create(file);
  OIIO::ImageSpec header(width, height, 4, OIIO::TypeDesc::HALF);
  if (!out || !out->open(file, header) || !out->write_image(OIIO::TypeDesc::FLOAT, rgba.data()) || !out->close()) {
    std::fprintf(stderr, "colour_reference: cannot write %s\n", file.c_str());
    return 1;
  }
  return 0;
}

// The file's pixels as RGBA floats; 8 and 16 bits as levels of 1.
bool read_rgba(const std::string& file, int& width, int& height, std::vector<float>& rgba) {
  OIIO::ImageBuf picture(file);
  if (!picture.read(0, 0, true, OIIO::TypeDesc::FLOAT)) return false;
  const OIIO::ROI all = picture.roi();
  width = all.width();
  height = all.height();
  const auto channels = static_cast<size_t>(all.nchannels());
  std::vector<float> samples(static_cast<size_t>(width) * static_cast<size_t>(height) * channels);
  if (!picture.get_pixels(all, OIIO::TypeDesc::FLOAT, samples.data())) return false;
  rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 1.0f);
  for (size_t i = 0; i < rgba.size() / 4; ++i)
    for (size_t c = 0; c < std::min<size_t>(4, channels); ++c) rgba[i * 4 + c] = samples[i * channels + c];
  return true;
}

double srgb_encode(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }
double srgb_decode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// The built-in config as formulas: half and float samples are scene-linear,
// others sRGB-encoded; Standard encodes with the sRGB curve, Raw keeps the numbers.
void built_in_view(bool linear_file, const std::string& view, double gain, std::vector<float>& rgba) {
  for (size_t i = 0; i < rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    double v = rgba[i];
    if (view == "Raw") v *= gain;
    else v = srgb_encode(std::max(0.0, (linear_file ? v : srgb_decode(v)) * gain));
    rgba[i] = static_cast<float>(v);
  }
}

void config_view(const std::string& config_file, const std::string& file, const std::string& display,
                 const std::string& view, double gain, std::vector<float>& rgba, int width, int height) {
  const OCIO::ConstConfigRcPtr config = OCIO::Config::CreateFromFile(config_file.c_str());
  const std::string input = config->getCanonicalName(config->getColorSpaceFromFilepath(file.c_str()));
  OCIO::PackedImageDesc all(rgba.data(), width, height, 4);
  const char* shown = config->getDisplayViewColorSpaceName(display.c_str(), view.c_str());
  const bool data = config->getColorSpace(shown)->isData();
  if (!data) config->getProcessor(input.c_str(), OCIO::ROLE_SCENE_LINEAR)->getDefaultCPUProcessor()->apply(all);
  for (size_t i = 0; i < rgba.size(); ++i)
    if (i % 4 != 3) rgba[i] = static_cast<float>(rgba[i] * gain);
  if (data) return;
  OCIO::DisplayViewTransformRcPtr to_display = OCIO::DisplayViewTransform::Create();
  to_display->setSrc(OCIO::ROLE_SCENE_LINEAR);
  to_display->setDisplay(display.c_str());
  to_display->setView(view.c_str());
  config->getProcessor(to_display)->getDefaultCPUProcessor()->apply(all);
}

uint8_t level_of(double v, double gamma) {
  if (!(v > 0)) return 0;
  return static_cast<uint8_t>(std::lround(std::min(1.0, std::pow(v, 1 / gamma)) * 255));
}

int write_view(char** argv) {
  const std::string config = argv[2], file = argv[3], display = argv[4], view = argv[5];
  const double gain = std::exp2(std::stod(argv[6])), gamma = std::stod(argv[7]);
  int width = 0, height = 0;
  std::vector<float> rgba;
  if (!read_rgba(file, width, height, rgba)) {
    std::fprintf(stderr, "colour_reference: cannot read %s\n", file.c_str());
    return 1;
  }
  const std::string extension = file.substr(file.rfind('.') + 1);
  if (config == "built-in") built_in_view(extension == "exr", view, gain, rgba);
  else config_view(config, file, display, view, gain, rgba, width, height);
  std::vector<uint8_t> bytes(rgba.size());
  for (size_t i = 0; i < rgba.size(); ++i) bytes[i] = i % 4 == 3 ? level_of(rgba[i], 1) : level_of(rgba[i], gamma);
  std::ofstream(argv[8], std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "plate" && argc == 5) return write_plate(argv[2], std::stoi(argv[3]), std::stoi(argv[4]));
  if (command == "view" && argc == 9) return write_view(argv);
  std::fprintf(stderr,
               "usage: colour_reference plate FILE WIDTH HEIGHT\n"
               "       colour_reference view CONFIG FILE DISPLAY VIEW EXPOSURE GAMMA OUT\n");
  return 2;
}
