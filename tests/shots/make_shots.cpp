// Writes the test shots as a compositor's files, to run hostsim on them as a
// user would:
//
//   make_shots DIR [--size 960x540] [--shot NAME]... [--format exr|png]
//
// DIR/NAME/plate.NNNN.EXT, frames numbered from 1001: EXR as half RGBA (the
// colour a grey premultiplied by the matte), PNG as 8-bit RGBA.
#include <OpenImageIO/imageio.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/shots.h"

namespace fs = std::filesystem;

namespace {

std::string folder_name(std::string name) {
  std::replace(name.begin(), name.end(), ' ', '-');
  return name;
}

// RGBA floats of a matte: a grey of 0.6 premultiplied, alpha as it is.
std::vector<float> rgba_of(const shots::Matte& m) {
  std::vector<float> pixels(m.alpha.size() * 4);
  for (size_t i = 0; i < m.alpha.size(); ++i) {
    const float a = std::clamp(m.alpha[i], 0.0f, 1.0f);
    pixels[i * 4] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = 0.6f * a;
    pixels[i * 4 + 3] = a;
  }
  return pixels;
}

bool write_frame(const fs::path& file, const shots::Matte& m, bool exr) {
  auto out = OIIO::ImageOutput::create(file.string());
  if (!out) return false;
  OIIO::ImageSpec layout(m.width, m.height, 4, exr ? OIIO::TypeDesc::HALF : OIIO::TypeDesc::UINT8);
  layout.alpha_channel = 3;
  if (!out->open(file.string(), layout)) return false;
  const std::vector<float> pixels = rgba_of(m);
  return out->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) && out->close();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"make_shots: the test shots as image files"};
  std::string dir, size = "960x540", format = "exr";
  std::vector<std::string> names;
  app.add_option("DIR", dir, "Where the shots' folders go")->required();
  app.add_option("--size", size, "WIDTHxHEIGHT")->capture_default_str();
  app.add_option("--shot", names, "Only these shots (by name, spaces as dashes)");
  app.add_option("--format", format, "exr (half) or png (8-bit)")->check(CLI::IsMember({"exr", "png"}));
  CLI11_PARSE(app, argc, argv);
  int width = 0, height = 0;
  if (std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width < 16 || height < 9) {
    std::fprintf(stderr, "make_shots: --size %s is not WIDTHxHEIGHT\n", size.c_str());
    return 2;
  }
  for (const shots::Shot& shot : shots::all_shots()) {
    const std::string name = folder_name(shot.name);
    if (!names.empty() && std::find(names.begin(), names.end(), name) == names.end()) continue;
    const fs::path folder = fs::path(dir) / name;
    fs::create_directories(folder);
    for (int n = 0; n < shot.frames; ++n) {
      char file[64];
      std::snprintf(file, sizeof file, "plate.%04d.%s", 1001 + n, format.c_str());
      if (!write_frame(folder / file, shot.draw(n, width, height), format == "exr")) {
        std::fprintf(stderr, "make_shots: %s cannot be written\n", (folder / file).c_str());
        return 1;
      }
    }
    std::printf("%s: %d frames\n", folder.c_str(), shot.frames);
  }
  return 0;
}
