// Saving a range with `hostsim matte` and the loaded plug-in, on the two
// kinds of material (noise over the frame, a soft figure over
// transparency), against what a pipeline runs instead: ImageMagick's
// convert and oiiotool, one process a frame, as many at once as there are
// cores (xargs -P), and one after another as a second line. On one, two,
// four and all cores (taskset, the peers given as many), with hostsim's
// share of those cores busy, against the serial floor: the plug-in's own
// work on each frame (its render and the copy that restores the image),
// timed by bench_render beside this program in the same run. Then
// the size of the files against ImageMagick's for the same pixels (decoded
// and compared), hostsim's fixed start-up cost (--version, --help, the
// shared libraries loaded at start) and its time to the first file, the
// page faults a frame adds, the threads it runs under each limit of cores,
// its peak memory over ranges of each length given, and what the matte
// report adds.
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

// Starts a program with its standard output to /dev/null and its error to
// error_file (/dev/null when empty), with the variables of env added to this
// program's: its pid, or -1.
pid_t start(const std::vector<std::string>& argv, const std::string& error_file = "",
            const std::vector<std::string>& env = {}) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> variables;
  for (char** e = environ; *e != nullptr; ++e) variables.push_back(*e);
  for (const std::string& e : env) variables.push_back(const_cast<char*>(e.c_str()));
  variables.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, error_file.empty() ? "/dev/null" : error_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &quiet, nullptr, args.data(), variables.data());
  posix_spawn_file_actions_destroy(&quiet);
  return spawned == 0 ? pid : -1;
}

// What a program's run cost: wall and CPU seconds, peak memory, the pages
// it faulted in. wall is -1 when it failed.
struct Cost {
  double wall = -1, cpu = 0;
  long max_rss_kb = 0, minor_faults = 0;
};

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Whether the program ended well; its cost goes to cost, the wall time aside.
bool ended_well(pid_t pid, Cost& cost) {
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
  cost.max_rss_kb = usage.ru_maxrss;
  cost.minor_faults = usage.ru_minflt;
  cost.cpu = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Cost run_costed(const std::vector<std::string>& argv) {
  const auto t = Clock::now();
  Cost cost;
  const bool well = ended_well(start(argv), cost);
  cost.wall = well ? seconds_since(t) : -1;
  return cost;
}

// Runs a program: its wall time, or -1 when it fails.
double run(const std::vector<std::string>& argv) { return run_costed(argv).wall; }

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
// cost; exits when it fails.
Cost hostsim_cost(const Bench& b, int frames, const std::string& cores) {
  const fs::path out = b.work / "hostsim";
  fs::remove_all(out);
  const Cost cost = run_costed(on_cores(cores, matte_command(b, frames, out)));
  if (cost.wall < 0) {
    std::fprintf(stderr, "hostsim matte failed on %s\n", b.work.c_str());
    std::exit(1);
  }
  return cost;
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

// The cores a row of the table runs on: taskset's list (all when empty),
// how many, and what hostsim is to do there against each peer (0: no goal).
struct CoreRow {
  std::string cores;
  int count;
  double magick_goal, oiio_goal;
};

std::vector<CoreRow> core_rows(int frames, int all) {
  std::vector<CoreRow> rows;
  // The long range on all cores and two alone: one core takes minutes there.
  if (frames <= 48) rows = {{"0", 1, 0, 0}, {"0-3", 4, 0, 0}};
  rows.push_back({"0,1", 2, 3.5, 0});
  rows.push_back({"", all, 3.0, 6.0});
  std::erase_if(rows, [&](const CoreRow& r) { return r.count > all || (r.count == all && !r.cores.empty()); });
  std::sort(rows.begin(), rows.end(), [](const CoreRow& x, const CoreRow& y) { return x.count < y.count; });
  return rows;
}

// hostsim against both peers over `frames` frames on a row's cores, the
// peers as many at once; the median run's cost.
Cost against_the_peers(const Bench& b, const std::string& material, int frames, const CoreRow& row, double floor) {
  std::vector<Cost> runs;
  for (int i = 0; i < repeats_for(frames); ++i) runs.push_back(hostsim_cost(b, frames, row.cores));
  std::sort(runs.begin(), runs.end(), [](const Cost& x, const Cost& y) { return x.wall < y.wall; });
  const Cost ours = runs[runs.size() / 2];
  const double busy = ours.cpu / (ours.wall * row.count);
  const std::string label =
      material + ", " + std::to_string(frames) + " frames, " + std::to_string(row.count) + " cores";
  const char* median = repeats_for(frames) > 1 ? " (medians of 3 runs)" : "";
  std::printf("\n%s%s: hostsim matte %.3f s, %.2f ms a frame, %.0f %% of the cores busy, peak %.0f MiB\n",
              label.c_str(), median, ours.wall, 1000 * ours.wall / frames, 100 * busy,
              static_cast<double>(ours.max_rss_kb) / 1024);
  if (row.cores.empty() && floor > 0) {
    std::printf("  the serial floor (the plug-in's work on %d frames) %.3f s: hostsim %.2fx it\n", frames, floor,
                ours.wall / floor);
    print_goal("hostsim over the serial floor, " + label, ours.wall / floor, "x", "<=", 1.5, ours.wall <= 1.5 * floor);
    print_goal("the cores busy, " + label, 100 * busy, "%", ">=", 80, busy >= 0.8);
  }
  for (const Peer& p : kPeers) {
    if (!installed(p.program)) {
      std::printf("  (%s is not installed: scripts/bench installs it)\n", p.program);
      continue;
    }
    std::vector<double> times;
    for (int i = 0; i < repeats_for(frames); ++i)
      times.push_back(peers_time(b, p.command, frames, row.count, row.cores));
    const double theirs = *std::min_element(times.begin(), times.end()) < 0 ? -1 : median_of(times);
    if (theirs < 0) {
      std::printf("  %s failed: no figures\n", p.name);
      continue;
    }
    const double goal = p.program == std::string("convert") ? row.magick_goal : row.oiio_goal;
    std::printf("  %s, %d at once (xargs -P %d): %.3f s, %.2fx hostsim's time\n", p.name, row.count, row.count, theirs,
                theirs / ours.wall);
    if (goal > 0)
      print_goal(std::string("hostsim against ") + p.name + " -P, " + label, theirs / ours.wall, "x", ">=", goal,
                 theirs / ours.wall >= goal);
  }
  return ours;
}

// hostsim's files against ImageMagick's for the same frames at the clips 0
// and 255: every pixel decoded equal, and their sizes.
void sizes_against_magick(const Bench& b, const std::string& material, int frames) {
  if (!installed("convert")) return;
  hostsim_cost(b, frames, "");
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

// The lines a command prints on its standard output.
std::vector<std::string> output_of(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) lines.emplace_back(line);
  pclose(pipe);
  return lines;
}

// The shared libraries the dynamic loader maps before main, as it lists
// them when asked to trace instead of running.
size_t libraries_at_start(const std::string& program) {
  return output_of("LD_TRACE_LOADED_OBJECTS=1 '" + program + "' 2>/dev/null").size();
}

// hostsim's fixed cost: the program started and ended (--version, --help),
// the libraries it loads at start, one frame saved, and the time from start
// to the first file of a range.
void startup_costs(const Bench& b, const std::string& material, int frames) {
  std::vector<double> version, help, one, first;
  for (int i = 0; i < 5; ++i) {
    version.push_back(run({b.hostsim, "--version"}));
    help.push_back(run({b.hostsim, "matte", "--help"}));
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
    Cost unused;
    ended_well(pid, unused);
    first.push_back(seen);
  }
  std::printf(
      "\n%s: hostsim --version %.1f ms, matte --help %.1f ms, %zu shared libraries loaded at start; a matte of "
      "one frame %.3f s; the first file of %d after %.3f s (medians of 5)\n",
      material.c_str(), 1000 * median_of(version), 1000 * median_of(help), libraries_at_start(b.hostsim),
      median_of(one), frames, median_of(first));
  print_goal("hostsim --version", 1000 * median_of(version), "ms", "<=", 20, median_of(version) <= 0.020);
  print_goal("hostsim matte --help", 1000 * median_of(help), "ms", "<=", 20, median_of(help) <= 0.020);
}

// The pages a frame faults in once a range flows: the faults of the longer
// range over the shorter one's, a frame.
void faults_per_frame(const Bench& b, const std::string& material, int shorter, int longer) {
  const Cost a = hostsim_cost(b, shorter, ""), c = hostsim_cost(b, longer, "");
  const double per_frame = static_cast<double>(c.minor_faults - a.minor_faults) / (longer - shorter);
  std::printf("\n%s: %ld page faults over %d frames, %ld over %d: %.0f a frame (a 1920x1080 picture is %d pages)\n",
              material.c_str(), a.minor_faults, shorter, c.minor_faults, longer, per_frame, 1920 * 1080 * 4 / 4096);
  print_goal("page faults a frame once a range flows, " + material, per_frame, "", "<=", 64, per_frame <= 64);
}

// The most threads a run of hostsim matte had at once, and what its last
// line said of the cores it used, under a limit of cores.
void threads_under(const Bench& b, const std::string& limit, const std::vector<std::string>& argv,
                   const std::vector<std::string>& env) {
  const fs::path out = b.work / "threads", log = b.work / "threads.log";
  fs::remove_all(out);
  const pid_t pid = start(argv, log.string(), env);
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  size_t most = 0;
  for (std::error_code ec; fs::exists(tasks, ec); usleep(200)) {
    size_t now = 0;
    for (auto it = fs::directory_iterator(tasks, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++now;
    most = std::max(most, now);
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) break;
  }
  std::string said;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.find(" core") != std::string::npos) said = line.substr(line.rfind(", ", line.find(" core")) + 2);
  std::printf("  %-34s %2zu threads at most; it said: %s\n", limit.c_str(), most, said.c_str());
}

void threads_table(const Bench& b, int frames) {
  std::printf("\nThe threads of hostsim matte over %d frames (the host's thread, the readers and writers):\n", frames);
  const std::vector<std::string> matte = matte_command(b, frames, b.work / "threads");
  threads_under(b, "all cores", matte, {});
  threads_under(b, "taskset -c 0-1", on_cores("0-1", matte), {});
  std::vector<std::string> jobs = matte;
  jobs.insert(jobs.end(), {"--jobs", "3"});
  threads_under(b, "--jobs 3", jobs, {});
  threads_under(b, "a Slurm job, SLURM_CPUS_PER_TASK=3", matte, {"SLURM_JOB_ID=1", "SLURM_CPUS_PER_TASK=3"});
}

// One kind of the plug-in's render of a 1920x1080 frame as bench_render
// times it, the best of five, in seconds; 0 when that program is not beside
// this one.
double render_seconds(const fs::path& bench_dir, const fs::path& work, const std::string& kind) {
  const fs::path program = bench_dir / "bench_render", json = work / "render.json";
  if (!fs::exists(program)) return 0;
  const std::string command = "'" + program.string() + "' --benchmark_filter='^" + kind +
                              "/w:1920/h:1080$' --benchmark_repetitions=5 "
                              "--benchmark_out_format=json --benchmark_out='" +
                              json.string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return 0;
  // Each run's "run_type" comes before its "real_time", and that before its
  // "time_unit"; the aggregates (their spread among them) are passed over.
  double best = 0, time = 0;
  bool aggregate = false;
  std::ifstream in(json);
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"run_type\": ") != std::string::npos) aggregate = line.find("aggregate") != std::string::npos;
    if (aggregate) continue;
    if (const size_t at = line.find("\"real_time\": "); at != std::string::npos) time = std::stod(line.substr(at + 13));
    if (const size_t at = line.find("\"time_unit\": \""); at != std::string::npos && time > 0) {
      const char unit = line[at + 14];
      const double seconds = time / (unit == 'm' ? 1e3 : unit == 'u' ? 1e6 : unit == 'n' ? 1e9 : 1);
      best = best == 0 ? seconds : std::min(best, seconds);
      time = 0;
    }
  }
  return best;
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
  fs::create_directories(argv[3]);
  // A frame of a range saved costs the plug-in its render for the file, then
  // the copy that gives the image its own pixels back.
  const fs::path here = fs::path(argv[0]).parent_path();
  const double write = render_seconds(here, argv[3], "render_write"), restore = render_seconds(here, argv[3], "memcpy"),
               render = write + restore;
  std::printf(
      "The plug-in's work on a saved 1920x1080 frame (bench_render, best of 5): its render %.2f ms, its "
      "copy back %.2f ms\n",
      1000 * write, 1000 * restore);
  for (const BenchMaterial m : {BenchMaterial::kNoise, BenchMaterial::kFigure}) {
    const std::string material = bench_material_name(m);
    const Bench b{argv[1], argv[2], fs::path(argv[3]) / (m == BenchMaterial::kNoise ? "noise" : "figure")};
    if (!make_plates(b.work / "plates", m, most) || !make_plates(b.work / "plates-exr", m, std::min(48, most), "exr"))
      return 1;
    std::printf("\n== %s, 1920x1080 RGBA PNG plates\n", material.c_str());
    startup_costs(b, material, ranges.front());
    const long shortest_rss = hostsim_cost(b, 10, "").max_rss_kb;
    long rss = 0;
    for (const int frames : ranges)
      for (const CoreRow& row : core_rows(frames, cores)) {
        const Cost cost = against_the_peers(b, material, frames, row, render * frames);
        if (row.cores.empty()) rss = cost.max_rss_kb;
      }
    // Flat: the longest range's peak within a tenth of ten frames'.
    const double growth = static_cast<double>(rss) / static_cast<double>(shortest_rss);
    print_goal("peak memory, " + std::to_string(most) + " frames against 10, " + material, growth, "x", "<=", 1.10,
               growth <= 1.10);
    // From frame 24 on, every stage holds as many buffers as it ever will.
    if (most >= 48) faults_per_frame(b, material, 24, 48);
    if (m == BenchMaterial::kFigure) threads_table(b, std::min(48, most));
    sizes_against_magick(b, material, std::min(48, most));
    report_cost(b, material, std::min(48, most));
  }
  return 0;
}
