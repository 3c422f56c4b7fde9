// Writes the sample project: three layers of numbered PNG images with
// interesting mattes, and the file that gives their stack order.
//
//   make_sample_project DIR [EXTENSION]
//
// EXTENSION is png by default; tga is written by hostsim's own TGA code, so
// that the programs without OpenImageIO read exactly these files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "hostsim/app/image_files.h"
#include "hostsim/files/tga.h"
#include "hostsim/sim/sample_image.h"

int main(int argc, char** argv) {
  // An option where the folder goes (--help) is no folder to write into.
  if ((argc != 2 && argc != 3 && argc != 5) || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: make_sample_project DIR [EXTENSION [WIDTH HEIGHT]]\n");
    return 2;
  }
  const std::string extension = argc >= 3 ? argv[2] : "png";
  // The images' size: the sample's own, or one asked for (a benchmark's 1920 x 1080).
  const int width = argc == 5 ? std::atoi(argv[3]) : 160, height = argc == 5 ? std::atoi(argv[4]) : 100;
  if (width < 1 || height < 1 || width > 16384 || height > 16384) {
    std::fprintf(stderr, "make_sample_project: the size must be 1 to 16384 each way\n");
    return 2;
  }
  const auto write = extension == "tga" ? hostsim::write_tga_rgba : hostsim::write_rgba_file;
  namespace fs = std::filesystem;
  const fs::path dir(argv[1]);
  const hostsim::ChannelOrder rgba = hostsim::ChannelOrder::rgba();
  struct LayerSpec {
    const char* name;
    int first, count, width, height;
  };
  const LayerSpec layers[] = {{"fg", 1, 4, width, height}, {"mid", 1, 6, width, height}, {"bg", 0, 3, width, height}};
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::ofstream order(dir / "layers");
  if (!order) {
    std::fprintf(stderr, "make_sample_project: cannot write %s\n", (dir / "layers").string().c_str());
    return 1;
  }
  order << "# the stack, top layer first\n";
  int variant = 0;
  for (const LayerSpec& l : layers) {
    order << l.name << "\n";
    fs::create_directories(dir / l.name);
    for (int n = l.first; n < l.first + l.count; ++n, ++variant) {
      char file[64];
      std::snprintf(file, sizeof file, "%s.%04d.%s", l.name, n, extension.c_str());
      if (const hostsim::Problem p =
              write((dir / l.name / file).string(), hostsim::sample_matte(l.width, l.height, rgba, variant), rgba)) {
        std::fprintf(stderr, "make_sample_project: %s\n", p.text().c_str());
        return 1;
      }
    }
  }
  return 0;
}
