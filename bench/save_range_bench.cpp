// Saving a range of noisy 1920x1080 RGBA PNG frames with hostsim and the
// loaded plug-in: against the codec alone reading each frame and writing its
// grey view, against ImageMagick's convert run on each frame and oiiotool
// run over the range (when they are installed), on all cores and on two,
// and hostsim's time and peak memory for ranges of each length given.
//
//   bench_save_range HOSTSIM PLUGIN WORK_DIR [FRAMES...]   (default 10 100 1000)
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
#include <thread>
#include <vector>

#include "bench/print_goal.h"
#include "hostsim/app/image_files.h"
#include "hostsim/sim/sample_image.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const hostsim::ChannelOrder kRgba = hostsim::ChannelOrder::rgba();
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

std::string plate_name(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "plate.%04d.png", n);
  return name;
}

// The command line that runs argv on the given cores only (all when empty).
std::vector<std::string> on_cores(const std::string& cores, std::vector<std::string> argv) {
  if (!cores.empty()) argv.insert(argv.begin(), {"/usr/bin/taskset", "-c", cores});
  return argv;
}

// hostsim saving frames 1 to `frames` of the project through the plug-in:
// its time a frame, and its peak memory in rss_kb.
double hostsim_per_frame(const std::string& hostsim, const std::string& plugin, const fs::path& work, int frames,
                         const std::string& cores, long& rss_kb) {
  const fs::path session = work / ("save" + std::to_string(frames) + ".session");
  std::ofstream(session) << "open\nparameters 0\nevent opened\nanswer file c:\\bench\\grey.png\nanswer number 1\n"
                         << "answer number " << frames << "\nanswer choice first\nclick save\nevent closed\n";
  fs::remove_all(work / "out");
  const double total =
      run(on_cores(cores, {hostsim, "run", "--plugin", plugin, "--project", (work / "project").string(), "--session",
                           session.string(), "--out", (work / "out").string()}),
          rss_kb);
  return total < 0 ? -1 : total / frames;
}

uintmax_t bytes_in(const fs::path& folder) {
  uintmax_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) bytes += e.file_size();
  return bytes;
}

// hostsim, ImageMagick's convert a process a frame and oiiotool over the
// range, on the first `frames` frames, each on the given cores; hostsim is
// to be `magick_goal` and `oiio_goal` times as fast as they are.
void against_the_tools(const std::string& hostsim, const std::string& plugin, const fs::path& work, int frames,
                       const std::string& cores, const std::string& label, double magick_goal, double oiio_goal) {
  long unused = 0;
  const double ours = hostsim_per_frame(hostsim, plugin, work, frames, cores, unused);
  if (ours < 0) {
    std::fprintf(stderr, "hostsim failed\n");
    std::exit(1);
  }
  const uintmax_t our_bytes = bytes_in(work / "out" / "saved");
  std::printf("\n%d frames on %s: hostsim %.3f s a frame\n", frames, label.c_str(), ours);
  const fs::path plates = work / "project" / "plates";
  // A tool's time a frame against hostsim's, and the size of its files in `folder`.
  auto against = [&](const std::string& tool, double theirs, const fs::path& folder, const char* their_files,
                     double goal) {
    std::printf("  %s: %.3f s a frame; hostsim's files %.2fx the size of its %s ones\n", tool.c_str(), theirs,
                static_cast<double>(our_bytes) / static_cast<double>(bytes_in(folder)), their_files);
    print_goal("saving, hostsim against " + tool.substr(0, tool.find(' ')) + ", " + label, theirs / ours, "x",
               ">=", goal, theirs / ours >= goal);
  };
  if (installed("convert")) {
    fs::remove_all(work / "magick");
    fs::create_directories(work / "magick");
    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= frames; ++n)
      run(on_cores(cores, {"/usr/bin/convert", (plates / plate_name(n)).string(), "-alpha", "extract", "-level",
                           "0,255", (work / "magick" / ("grey." + plate_name(n).substr(6))).string()}),
          unused);
    // ImageMagick's 16-bit build reads "-level 0,255" in its own units, out
    // of 65535: it writes a two-colour picture, so its files are no match in size.
    against("ImageMagick convert, a process a frame", seconds_since(start) / frames, work / "magick", "(two-colour)",
            magick_goal);
    // Its alpha alone, the very pixels hostsim saves at the default clips,
    // for the size of the files.
    fs::remove_all(work / "magick-alpha");
    fs::create_directories(work / "magick-alpha");
    for (int n = 1; n <= frames; ++n)
      run(on_cores(cores, {"/usr/bin/convert", (plates / plate_name(n)).string(), "-alpha", "extract", "-depth", "8",
                           (work / "magick-alpha" / ("grey." + plate_name(n).substr(6))).string()}),
          unused);
    std::printf(
        "  hostsim's files %.2fx the size of ImageMagick's \"-alpha extract\" ones, which hold the same "
        "pixels\n",
        static_cast<double>(our_bytes) / static_cast<double>(bytes_in(work / "magick-alpha")));
  } else {
    std::printf("  (ImageMagick's convert is not installed: scripts/bench installs it)\n");
  }
  if (installed("oiiotool")) {
    fs::remove_all(work / "oiio");
    fs::create_directories(work / "oiio");
    const double oiio = run(on_cores(cores, {"/usr/bin/oiiotool", "--frames", "1-" + std::to_string(frames),
                                             (plates / "plate.#.png").string(), "--ch", "A,A,A,A=1.0", "-d", "uint8",
                                             "-o", (work / "oiio" / "out.#.png").string()}),
                            unused);
    against("oiiotool --frames over the range", oiio / frames, work / "oiio", "(RGBA)", oiio_goal);
  } else {
    std::printf("  (oiiotool is not installed: scripts/bench installs it)\n");
  }
}

// Twenty plates of their own; a longer range goes round them again
// through links, which hostsim reads as it reads any file. False when one
// cannot be written.
constexpr int kPlates = 20;

bool make_plates(const fs::path& work, int most) {
  const fs::path plates = work / "project" / "plates";
  fs::create_directories(plates);
  std::ofstream(work / "project" / "layers") << "plates\n";
  for (int n = 1; n <= std::max(most, kPlates); ++n) {
    const fs::path file = plates / plate_name(n);
    if (fs::exists(fs::symlink_status(file))) continue;
    if (n > kPlates) {
      fs::create_symlink(plate_name((n - 1) % kPlates + 1), file);
      continue;
    }
    if (const hostsim::Problem failed = hostsim::write_rgba_file(file.string(), noisy_plate(n), kRgba)) {
      std::fprintf(stderr, "%s\n", failed.text().c_str());
      return false;
    }
  }
  return true;
}

// The codec alone: read each plate, write a grey picture of the same size;
// seconds a frame, or a negative number when it fails.
double time_the_codec(const fs::path& work) {
  const fs::path plates = work / "project" / "plates";
  const auto start = std::chrono::steady_clock::now();
  for (int n = 1; n <= kPlates; ++n) {
    hostsim::Problem error;
    auto image = hostsim::read_image_file((plates / plate_name(n)).string(), kRgba, error);
    if (image) error = hostsim::write_grey_file((work / "codec.png").string(), *image);
    if (!image || error) {
      std::fprintf(stderr, "%s\n", error.text().c_str());
      return -1;
    }
  }
  return seconds_since(start) / kPlates;
}

// hostsim's time and peak memory over each range, and the goal that the
// peak stays flat; false when hostsim fails.
bool time_the_ranges(const std::string& hostsim, const std::string& plugin, const fs::path& work,
                     const std::vector<int>& ranges, double codec) {
  std::printf("%-8s %12s %18s %14s\n", "frames", "hostsim s/f", "against the codec", "peak RSS MiB");
  std::vector<double> peaks;
  for (int frames : ranges) {
    long rss_kb = 0;
    const double per_frame = hostsim_per_frame(hostsim, plugin, work, frames, "", rss_kb);
    if (per_frame < 0) {
      std::fprintf(stderr, "hostsim failed\n");
      return false;
    }
    peaks.push_back(static_cast<double>(rss_kb) / 1024.0);
    std::printf("%-8d %12.4f %17.2fx %14.1f\n", frames, per_frame, per_frame / codec, peaks.back());
  }
  if (ranges.size() > 1) {
    // Flat: the longest range's peak within a tenth of the shortest's.
    const double growth = peaks.back() / peaks.front();
    print_goal("peak memory, " + std::to_string(ranges.back()) + " frames against " + std::to_string(ranges.front()),
               growth, "x", "<=", 1.10, growth <= 1.10);
  }
  return true;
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
  if (ranges.empty()) ranges = {10, 100, 1000};
  const int most = *std::max_element(ranges.begin(), ranges.end());
  if (!make_plates(work, most)) return 1;
  const double codec = time_the_codec(work);
  if (codec < 0) return 1;
  std::printf("the codec alone on one core, reading a plate and writing its grey picture: %.4f s a frame\n\n", codec);
  if (!time_the_ranges(hostsim, plugin, work, ranges, codec)) return 1;

  const int tools_frames = std::min(kPlates, most);
  against_the_tools(hostsim, plugin, work, tools_frames, "",
                    std::to_string(std::thread::hardware_concurrency()) + " cores", 5.0, 3.0);
  // On two cores hostsim is still to be the faster.
  if (installed("taskset")) against_the_tools(hostsim, plugin, work, tools_frames, "0,1", "2 cores", 1.0, 1.0);
  return 0;
}
