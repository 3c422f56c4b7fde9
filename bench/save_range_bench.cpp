// Saving a range of 1920x1080 PNG frames with hostsim and the loaded plug-in,
// against the time the codec alone takes to read each frame and write its
// grey view; and hostsim's peak memory for a short and a long range.
//
//   bench_save_range HOSTSIM PLUGIN WORK_DIR [FRAMES...]   (default 10 200)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostsim/app/image_files.h"
#include "hostsim/sample_image.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const int8_t kRgba[4] = {0, 1, 2, 3};
constexpr int32_t kWidth = 1920, kHeight = 1080;

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Runs a program and returns its wall time; max_rss_kb gets its peak memory.
double run(const std::vector<std::string>& argv, long& max_rss_kb) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  // Its progress lines would only slow the terminal down.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawn(&pid, args[0], &quiet, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  max_rss_kb = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds_since(start) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_save_range HOSTSIM PLUGIN WORK_DIR [FRAMES...]\n");
    return 2;
  }
  const std::string hostsim = argv[1], plugin = argv[2];
  const fs::path work = argv[3];
  std::vector<int> ranges;
  for (int i = 4; i < argc; ++i) ranges.push_back(std::stoi(argv[i]));
  if (ranges.empty()) ranges = {10, 200};
  const int most = *std::max_element(ranges.begin(), ranges.end());

  const fs::path project = work / "project";
  fs::create_directories(project / "plates");
  std::ofstream(project / "layers") << "plates\n";
  for (int n = 1; n <= most; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "plate.%04d.png", n);
    if (fs::exists(project / "plates" / name)) continue;
    std::string error;
    if (!hostsim::write_rgba_file((project / "plates" / name).string(),
                                  hostsim::sample_matte(kWidth, kHeight, kRgba, n), kRgba, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }

  std::printf("%-8s %12s %12s %10s %14s\n", "frames", "codec s/f", "hostsim s/f", "ratio", "peak RSS MiB");
  for (int frames : ranges) {
    // The codec alone: read each frame, write a grey picture of the same size.
    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= frames; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "plate.%04d.png", n);
      std::string error;
      auto image = hostsim::read_image_file((project / "plates" / name).string(), kRgba, error);
      if (!image || !hostsim::write_grey_file((work / "codec.png").string(), *image, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
    }
    const double codec = seconds_since(start) / frames;

    const fs::path session = work / ("save" + std::to_string(frames) + ".session");
    std::ofstream(session) << "open\nparameters 0\nevent opened\nanswer file c:\\bench\\grey.png\nanswer number 1\n"
                           << "answer number " << frames << "\nanswer choice first\nclick save\nevent closed\n";
    fs::remove_all(work / "out");
    long rss_kb = 0;
    const double total = run({hostsim, "run", "--plugin", plugin, "--project", project.string(), "--session",
                              session.string(), "--out", (work / "out").string()},
                             rss_kb);
    if (total < 0) {
      std::fprintf(stderr, "hostsim failed\n");
      return 1;
    }
    std::printf("%-8d %12.4f %12.4f %10.2f %14.1f\n", frames, codec, total / frames, total / frames / codec,
                static_cast<double>(rss_kb) / 1024.0);
  }
  return 0;
}
