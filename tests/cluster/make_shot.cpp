// Writes the frames of a shot (hostsim's sample figure) as PNG:
//
//   make_shot DIR FIRST COUNT WIDTH HEIGHT [--holes N,N...] [--flicker N,N...]
//
// DIR/shot.NNNN.png for each frame; the flags name the frames given a hole
// or a flicker.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "hostsim/app/image_files.h"
#include "hostsim/sim/sample_image.h"

int main(int argc, char** argv) {
  CLI::App app{"make_shot: the frames of a small shot, flags where asked"};
  std::string dir;
  int32_t first = 1, count = 1, width = 96, height = 64;
  std::vector<int32_t> holes, flicker;
  app.add_option("DIR", dir)->required();
  app.add_option("FIRST", first)->required();
  app.add_option("COUNT", count)->required()->check(CLI::Range(1, 100000));
  app.add_option("WIDTH", width)->required()->check(CLI::Range(8, 16384));
  app.add_option("HEIGHT", height)->required()->check(CLI::Range(8, 16384));
  app.add_option("--holes", holes)->delimiter(',');
  app.add_option("--flicker", flicker)->delimiter(',');
  CLI11_PARSE(app, argc, argv);
  auto flags = [&](int32_t n) {
    return hostsim::FigureFlags{std::count(holes.begin(), holes.end(), n) > 0,
                                std::count(flicker.begin(), flicker.end(), n) > 0};
  };
  std::filesystem::create_directories(dir);
  for (int32_t n = first; n < first + count; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "shot.%04d.png", n);
    const std::string path = (std::filesystem::path(dir) / name).string();
    if (const hostsim::Problem p = hostsim::write_rgba_file(
            path, hostsim::sample_figure(width, height, hostsim::ChannelOrder::rgba(), n, flags(n)),
            hostsim::ChannelOrder::rgba())) {
      std::fprintf(stderr, "make_shot: %s\n", p.text().c_str());
      return 1;
    }
  }
  return 0;
}
