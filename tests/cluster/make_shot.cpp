// Writes the frames of a small shot (see support/shot_frames.h) as PNG:
//
//   make_shot DIR FIRST COUNT WIDTH HEIGHT [--holes N,N...] [--flicker N,N...]
//
// DIR/shot.NNNN.png for each frame; the flags name the frames given a hole
// or a flicker.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "hostsim/app/image_files.h"
#include "support/shot_frames.h"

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
  const ShotFlags flags{{holes.begin(), holes.end()}, {flicker.begin(), flicker.end()}};
  std::filesystem::create_directories(dir);
  for (int32_t n = first; n < first + count; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "shot.%04d.png", n);
    const std::string path = (std::filesystem::path(dir) / name).string();
    if (const hostsim::Problem p =
            hostsim::write_rgba_file(path, shot_frame(n, width, height, flags), hostsim::ChannelOrder::rgba())) {
      std::fprintf(stderr, "make_shot: %s\n", p.text().c_str());
      return 1;
    }
  }
  return 0;
}
