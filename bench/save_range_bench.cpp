// Saving a range of noisy 1920x1080 RGBA PNG frames with hostsim and the
// loaded plug-in: against the codec alone reading each frame and writing its
// grey view, against ImageMagick's convert run on each frame and oiiotool
// run over the range (when they are installed), and hostsim's peak memory
// for a short and a long range.
//
//   bench_save_range HOSTSIM PLUGIN WORK_DIR [FRAMES...]   (default 10 200)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// A plate as a camera gives it: the sample matte with grain in every
// channel, alpha included, which is what makes PNG work hard.
hostsim::Image noisy_plate(int32_t n) {
  hostsim::Image image = hostsim::sample_matte(kWidth, kHeight, kRgba, n);
  uint32_t state = 0x9E3779B9u * static_cast<uint32_t>(n + 1);
  for (uint32_t& p : image.pixels) {
    auto c = hostsim::rgba_of(p, kRgba);
    for (uint8_t& v : c) {
      state = state * 1664525u + 1013904223u;
      v = static_cast<uint8_t>(std::clamp(static_cast<int>(v) + static_cast<int>(state >> 28) - 8, 0, 255));
    }
    p = hostsim::host_pixel(kRgba, c[0], c[1], c[2], c[3]);
  }
  return image;
}

bool installed(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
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
    if (!hostsim::write_rgba_file((project / "plates" / name).string(), noisy_plate(n), kRgba, error)) {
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

  // Against the tools people use, on the first 20 frames.
  const int tools_frames = std::min(20, most);
  const fs::path session = work / "tools.session";
  std::ofstream(session) << "open\nparameters 0\nevent opened\nanswer file c:\\bench\\grey.png\nanswer number 1\n"
                         << "answer number " << tools_frames << "\nanswer choice first\nclick save\nevent closed\n";
  fs::remove_all(work / "out");
  long rss_kb = 0;
  const double ours = run({hostsim, "run", "--plugin", plugin, "--project", project.string(), "--session",
                           session.string(), "--out", (work / "out").string()},
                          rss_kb) /
                      tools_frames;
  std::printf("\n%d frames: hostsim %.3f s a frame\n", tools_frames, ours);
  uintmax_t our_bytes = 0, their_bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(work / "out" / "saved"))
    if (e.is_regular_file()) our_bytes += e.file_size();
  if (installed("convert")) {
    fs::create_directories(work / "magick");
    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= tools_frames; ++n) {
      char in[64], out[64];
      std::snprintf(in, sizeof in, "plate.%04d.png", n);
      std::snprintf(out, sizeof out, "grey.%04d.png", n);
      long unused = 0;
      run({"/usr/bin/convert", (project / "plates" / in).string(), "-alpha", "extract", "-level", "0,255",
           (work / "magick" / out).string()},
          unused);
      their_bytes += fs::file_size(work / "magick" / out);
    }
    const double magick = seconds_since(start) / tools_frames;
    // ImageMagick's 16-bit build reads "-level 0,255" in its own units, out
    // of 65535: it writes a two-colour picture, so its files are no match in size.
    std::printf(
        "  ImageMagick convert, a process a frame: %.3f s a frame: hostsim %.2fx faster (goal 5x); "
        "files %.2fx the size of ImageMagick's (which are two-colour)\n",
        magick, magick / ours, static_cast<double>(our_bytes) / static_cast<double>(their_bytes));
  } else {
    std::printf("  (ImageMagick's convert is not installed: scripts/bench installs it)\n");
  }
  if (installed("oiiotool")) {
    fs::create_directories(work / "oiio");
    long unused = 0;
    const double oiio = run({"/usr/bin/oiiotool", "--frames", "1-" + std::to_string(tools_frames),
                             (project / "plates" / "plate.#.png").string(), "--ch", "A,A,A,A=1.0", "-d", "uint8", "-o",
                             (work / "oiio" / "out.#.png").string()},
                            unused) /
                        tools_frames;
    uintmax_t oiio_bytes = 0;
    for (const auto& e : fs::directory_iterator(work / "oiio")) oiio_bytes += e.file_size();
    std::printf(
        "  oiiotool --frames over the range: %.3f s a frame: hostsim %.2fx faster (goal 3x); files %.2fx the "
        "size of oiiotool's (RGBA)\n",
        oiio, oiio / ours, static_cast<double>(our_bytes) / static_cast<double>(oiio_bytes));
  } else {
    std::printf("  (oiiotool is not installed: scripts/bench installs it)\n");
  }
  return 0;
}
