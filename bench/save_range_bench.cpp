// Saving a range with `hostsim matte` and the loaded plug-in, on the two
// kinds of material (noise over the frame, a soft figure over
// transparency), against what a pipeline runs instead: ImageMagick's
// convert and oiiotool, one process a frame, as many at once as there are
// cores (xargs -P), and one after another as a second line. On all cores
// and on two (taskset -c 0,1, the peers given -P 2). Then the size of the
// files against ImageMagick's for the same pixels (decoded and compared),
// hostsim's fixed start-up cost and its time to the first file, its peak
// memory over ranges of each length given, and what the matte report adds.
//
//   bench_save_range HOSTSIM PLUGIN WORK_DIR [FRAMES...]   (default 48 1000)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_materials.h"
#include "bench/print_goal.h"
#include "hostsim/app/image_files.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const hostsim::ChannelOrder kRgba = hostsim::ChannelOrder::rgba();
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Starts a program with its standard output and error to /dev/null; its pid, or -1.
pid_t start(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &quiet, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  return spawned == 0 ? pid : -1;
}

// Whether the program ended well; max_rss_kb gets its peak memory.
bool ended_well(pid_t pid, long& max_rss_kb) {
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
  max_rss_kb = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a program: its wall time, or -1 when it fails.
double run(const std::vector<std::string>& argv, long& max_rss_kb) {
  const auto t = Clock::now();
  return ended_well(start(argv), max_rss_kb) ? seconds_since(t) : -1;
}

double run(const std::vector<std::string>& argv) {
  long unused = 0;
  return run(argv, unused);
}

bool installed(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string plate_name(int n, const char* extension = "png") {
  char name[32];
  std::snprintf(name, sizeof name, "plate.%04d.%s", n, extension);
  return name;
}

// The command line that runs argv on the given cores only (all when empty).
std::vector<std::string> on_cores(const std::string& cores, std::vector<std::string> argv) {
  if (!cores.empty()) argv.insert(argv.begin(), {"/usr/bin/taskset", "-c", cores});
  return argv;
}

uintmax_t bytes_in(const fs::path& folder, const std::string& extension = ".png") {
  uintmax_t bytes = 0;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == extension) bytes += e.file_size();
  return bytes;
}

}  // namespace

namespace {

// Twenty plates of their own; a longer range goes round them again through
// links, which every tool reads as it reads any file.
constexpr int kPlates = 20;

bool make_plates(const fs::path& plates, BenchMaterial material, int most, const char* extension = "png") {
  fs::create_directories(plates);
  for (int n = 1; n <= std::max(most, kPlates); ++n) {
    const fs::path file = plates / plate_name(n, extension);
    if (fs::exists(fs::symlink_status(file))) continue;
    if (n > kPlates) {
      fs::create_symlink(plate_name((n - 1) % kPlates + 1, extension), file);
      continue;
    }
    if (const hostsim::Problem failed = hostsim::write_rgba_file(file.string(), bench_plate(material, n), kRgba)) {
      std::fprintf(stderr, "%s\n", failed.text().c_str());
      return false;
    }
  }
  return true;
}

struct Bench {
  std::string hostsim, plugin;
  fs::path work;  // this material's folder: plates/ and the outputs
};

std::vector<std::string> matte_command(const Bench& b, int frames, const fs::path& out, const char* plates = "plates") {
  return {b.hostsim,   "matte",    (b.work / plates).string(),    "--plugin",
          b.plugin,    "--frames", "1-" + std::to_string(frames), "--out",
          out.string()};
}

// hostsim matte over the first `frames` plates on the given cores: its
// wall time, and its peak memory in rss_kb; exits when it fails.
double hostsim_time(const Bench& b, int frames, const std::string& cores, long& rss_kb) {
  const fs::path out = b.work / "hostsim";
  fs::remove_all(out);
  const double t = run(on_cores(cores, matte_command(b, frames, out)), rss_kb);
  if (t < 0) {
    std::fprintf(stderr, "hostsim matte failed on %s\n", b.work.c_str());
    std::exit(1);
  }
  return t;
}

// A peer's command over the first `frames` plates, `jobs` at once through
// xargs -P: its wall time. {} stands for a plate's name, OUT for the folder.
double peers_time(const Bench& b, const std::string& tool, int frames, int jobs, const std::string& cores) {
  // Absolute: the command runs in the plates' folder.
  const fs::path out = fs::absolute(b.work / "peer");
  fs::remove_all(out);
  fs::create_directories(out);
  std::string command = tool;
  for (size_t at; (at = command.find("OUT")) != std::string::npos;) command.replace(at, 3, out.string());
  const std::string line = "cd '" + fs::absolute(b.work / "plates").string() + "' && seq -f 'plate.%04g.png' 1 " +
                           std::to_string(frames) + " | xargs -P " + std::to_string(jobs) + " -I{} " + command;
  return run(on_cores(cores, {"/bin/sh", "-c", line}));
}

const char kMagick[] = "/usr/bin/convert {} -alpha extract -level 0%,100% OUT/{}";
const char kOiio[] = "/usr/bin/oiiotool {} --ch A --contrast:black=0:white=1:clamp=1 -d uint8 -o OUT/{}";

}  // namespace

namespace {

struct Peer {
  const char* name;
  const char* command;
  const char* program;
};
const Peer kPeers[] = {{"ImageMagick", kMagick, "convert"}, {"oiiotool", kOiio, "oiiotool"}};

double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Short ranges take well under a second, where one run's noise (the page
// cache, the clock) is a good part of the figure: the median of three, for
// hostsim and the peers alike.
int repeats_for(int frames) { return frames <= 48 ? 3 : 1; }

// hostsim against both peers over `frames` frames on the cores given, the
// peers `jobs` at once: hostsim is to be `goal` times as fast. Its peak
// memory goes to rss_kb.
void against_the_peers(const Bench& b, const std::string& material, int frames, const std::string& cores, int jobs,
                       double goal, long& rss_kb) {
  std::vector<double> runs;
  for (int i = 0; i < repeats_for(frames); ++i) runs.push_back(hostsim_time(b, frames, cores, rss_kb));
  const double ours = median_of(runs);
  const std::string label = material + ", " + std::to_string(frames) + " frames, " + std::to_string(jobs) + " cores";
  const char* median = repeats_for(frames) > 1 ? " (medians of 3 runs)" : "";
  std::printf("\n%s%s: hostsim matte %.3f s, %.2f ms a frame, peak %.0f MiB\n", label.c_str(), median, ours,
              1000 * ours / frames, static_cast<double>(rss_kb) / 1024);
  for (const Peer& p : kPeers) {
    if (!installed(p.program)) {
      std::printf("  (%s is not installed: scripts/bench installs it)\n", p.program);
      continue;
    }
    std::vector<double> times;
    for (int i = 0; i < repeats_for(frames); ++i) times.push_back(peers_time(b, p.command, frames, jobs, cores));
    const double theirs = *std::min_element(times.begin(), times.end()) < 0 ? -1 : median_of(times);
    if (theirs < 0) {
      std::printf("  %s failed: no figures\n", p.name);
      continue;
    }
    std::printf("  %s, %d at once (xargs -P %d): %.3f s\n", p.name, jobs, jobs, theirs);
    print_goal(std::string("hostsim against ") + p.name + " -P, " + label, theirs / ours, "x", ">=", goal,
               theirs / ours >= goal);
    // One after another, as a shell loop runs it: on the short range alone.
    if (frames <= 48 && cores.empty()) {
      const double one = peers_time(b, p.command, frames, 1, cores);
      std::printf("  %s one after another: %.3f s, %.2fx hostsim's time\n", p.name, one, one / ours);
    }
  }
}

// hostsim's files against ImageMagick's for the same frames at the clips 0
// and 255: every pixel decoded equal, and their sizes.
void sizes_against_magick(const Bench& b, const std::string& material, int frames) {
  if (!installed("convert")) return;
  long unused = 0;
  hostsim_time(b, frames, "", unused);
  peers_time(b, kMagick, frames, static_cast<int>(std::thread::hardware_concurrency()), "");
  size_t differing = 0;
  for (int n = 1; n <= frames; ++n) {
    char ours[32];
    std::snprintf(ours, sizeof ours, "plate.%05d.png", n);
    hostsim::Problem e;
    const auto a = hostsim::read_image_file((b.work / "hostsim" / ours).string(), kRgba, e);
    const auto c = hostsim::read_image_file((b.work / "peer" / plate_name(n)).string(), kRgba, e);
    differing += !a || !c || a->pixels != c->pixels;
  }
  const double ratio =
      static_cast<double>(bytes_in(b.work / "hostsim")) / static_cast<double>(bytes_in(b.work / "peer"));
  std::printf(
      "\n%s, %d frames: hostsim's files %.1f KiB a frame, ImageMagick's %.1f; %zu frames decode to other "
      "pixels than ImageMagick's\n",
      material.c_str(), frames, static_cast<double>(bytes_in(b.work / "hostsim")) / 1024 / frames,
      static_cast<double>(bytes_in(b.work / "peer")) / 1024 / frames, differing);
  print_goal("file size against ImageMagick's, same pixels, " + material, ratio, "x", "<=", 1.05,
             ratio <= 1.05 && differing == 0);
}

// hostsim's fixed cost: the program started and ended (--version), one
// frame saved, and the time from start to the first file of a range.
void startup_costs(const Bench& b, const std::string& material, int frames) {
  std::vector<double> version, one, first;
  for (int i = 0; i < 5; ++i) {
    version.push_back(run({b.hostsim, "--version"}));
    fs::remove_all(b.work / "one");
    one.push_back(run(matte_command(b, 1, b.work / "one")));
    const fs::path out = b.work / "first";
    fs::remove_all(out);
    const auto t = Clock::now();
    const pid_t pid = start(matte_command(b, frames, out));
    double seen = -1;
    while (seen < 0 && seconds_since(t) < 60) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(out, ec))
        if (e.path().extension() == ".png") seen = seconds_since(t);
      if (seen < 0) usleep(500);
    }
    long unused = 0;
    ended_well(pid, unused);
    first.push_back(seen);
  }
  std::printf(
      "\n%s: hostsim --version %.3f s; a matte of one frame %.3f s; the first file of %d after %.3f s "
      "(medians of 5)\n",
      material.c_str(), median_of(version), median_of(one), frames, median_of(first));
}

// The matte report's cost: hostsim matte over `frames` plates with --report
// against the same run without it, in turn, five times each; the medians.
// On the PNG plates, and on the same frames as EXR (half), whose reading
// weighs as a compositor's plates do: the goal is on those.
void report_cost(const Bench& b, const std::string& material, int frames) {
  for (const char* plates : {"plates", "plates-exr"}) {
    std::vector<double> plain, reported;
    for (int i = 0; i < 5; ++i) {
      for (const bool report : {false, true}) {
        fs::remove_all(b.work / "report");
        std::vector<std::string> command = matte_command(b, frames, b.work / "report", plates);
        if (report) command.emplace_back("--report");
        (report ? reported : plain).push_back(run(command));
      }
    }
    const bool exr = std::string(plates) == "plates-exr";
    const double ratio = median_of(reported) / median_of(plain);
    std::printf("\n%s, %d frames of %s: hostsim matte %.3f s, with --report %.3f s (medians of 5, in turn): %.2fx\n",
                material.c_str(), frames, exr ? "EXR" : "PNG", median_of(plain), median_of(reported), ratio);
    if (exr)
      print_goal("the matte report's cost over hostsim matte, EXR, " + material, ratio, "x", "<=", 1.10, ratio <= 1.10);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_save_range HOSTSIM PLUGIN WORK_DIR [FRAMES...]\n");
    return 2;
  }
  std::vector<int> ranges;
  for (int i = 4; i < argc; ++i) ranges.push_back(std::stoi(argv[i]));
  if (ranges.empty()) ranges = {48, 1000};
  const int most = *std::max_element(ranges.begin(), ranges.end());
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  for (const BenchMaterial m : {BenchMaterial::kNoise, BenchMaterial::kFigure}) {
    const std::string material = bench_material_name(m);
    const Bench b{argv[1], argv[2], fs::path(argv[3]) / (m == BenchMaterial::kNoise ? "noise" : "figure")};
    if (!make_plates(b.work / "plates", m, most) || !make_plates(b.work / "plates-exr", m, std::min(48, most), "exr"))
      return 1;
    std::printf("\n== %s, 1920x1080 RGBA PNG plates\n", material.c_str());
    startup_costs(b, material, ranges.front());
    long shortest_rss = 0, rss = 0;
    hostsim_time(b, 10, "", shortest_rss);
    for (const int frames : ranges) {
      against_the_peers(b, material, frames, "", cores, 1.5, rss);
      long unused = 0;
      if (installed("taskset")) against_the_peers(b, material, frames, "0,1", 2, 1.0, unused);
    }
    // Flat: the longest range's peak within a tenth of ten frames'.
    const double growth = static_cast<double>(rss) / static_cast<double>(shortest_rss);
    print_goal("peak memory, " + std::to_string(most) + " frames against 10, " + material, growth, "x", "<=", 1.10,
               growth <= 1.10);
    sizes_against_magick(b, material, std::min(48, most));
    report_cost(b, material, std::min(48, most));
  }
  return 0;
}
