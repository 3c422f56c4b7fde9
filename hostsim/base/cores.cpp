/*
 * Works out how many cores the process may use by gathering three limits from the system and
 * reducing them to one figure, kept with the name of the limit that set it. read_core_limits
 * gathers the affinity mask, the CPU quota and Slurm's count; cores_to_use picks the smallest.
 * cgroup_quota gets its file access as a function, so the walk up the cgroup folders opens nothing
 * itself. The figure in use is one static value, filled from the system at first use and replaced
 * by set_cores_in_use.
 */
#include "hostsim/base/cores.h"

#if !defined(_WIN32)
#include <sched.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "hostsim/base/numbers.h"

namespace hostsim {

namespace {

// A quota over a period, as cores; 0 when either is no positive number.
double quota_of(std::string_view quota, std::string_view period) {
  // The v1 files arrive whole, line break included, which parse_int32 accepts as white space. A v1
  // quota of -1, meaning no limit, parses but fails the test above zero and gives 0; 150000 over
  // 100000 gives 1.5 cores.
  const std::optional<int32_t> q = parse_int32(quota), p = parse_int32(period);
  return q && p && *q > 0 && *p > 0 ? static_cast<double>(*q) / *p : 0;
}

// cpu.max: "QUOTA PERIOD", or "max PERIOD" for none.
double v2_quota(const std::string& cpu_max) {
  std::istringstream in(cpu_max);
  std::string quota, period;
  in >> quota >> period;
  return quota == "max" ? 0 : quota_of(quota, period);
}

// The folders from the cgroup's own up to the hierarchy's root.
std::vector<std::string> folders_up(const std::string& mount, std::string path) {
  std::vector<std::string> out;
  while (!path.empty() && path.back() == '/') path.pop_back();
  // The mount itself is the last entry: /a/b gives mount/a/b, mount/a and mount, and a bare /
  // gives the mount alone.
  for (;;) {
    out.push_back(mount + path);
    if (path.empty()) return out;
    path.erase(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
  }
}

// The tighter of two quotas, 0 standing for none.
double tighter(double a, double b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

// A parent cgroup can be tighter than its child, so the walk does not stop at the first quota: 4
// cores in the child and 2 in the parent give 2. A folder whose files cannot be read changes
// nothing.
double quota_up(const std::string& mount, const std::string& path, bool v2, const ReadText& read) {
  double quota = 0;
  for (const std::string& folder : folders_up(mount, path)) {
    if (v2) {
      if (const auto max = read(folder + "/cpu.max")) quota = tighter(quota, v2_quota(*max));
      continue;
    }
    const auto q = read(folder + "/cpu.cfs_quota_us"), p = read(folder + "/cpu.cfs_period_us");
    if (q && p) quota = tighter(quota, quota_of(*q, *p));
  }
  return quota;
}

}  // namespace

double cgroup_quota(const std::string& proc_self_cgroup, const ReadText& read) {
  double quota = 0;
  std::istringstream lines(proc_self_cgroup);
  // "0::/path" is cgroup v2; "N:cpu,cpuacct:/path" the v1 hierarchy with the CPU controller.
  for (std::string line; std::getline(lines, line);) {
    // Without a first colon, first + 1 wraps to 0, so the second search is still defined and the
    // test below drops the line. Colons after the second one stay in the path.
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1), path = line.substr(second + 1);
    if (controllers.empty()) {
      quota = tighter(quota, quota_up("/sys/fs/cgroup", path, true, read));
      continue;
    }
    std::istringstream names(controllers);
    for (std::string name; std::getline(names, name, ',');)
      if (name == "cpu") {
        // The hierarchy may be mounted under the joint name, such as cpu,cpuacct, or under plain
        // cpu, so both are tried.
        quota = tighter(quota, quota_up("/sys/fs/cgroup/" + controllers, path, false, read));
        quota = tighter(quota, quota_up("/sys/fs/cgroup/cpu", path, false, read));
      }
  }
  return quota;
}

CoreCount cores_to_use(const CoreLimits& limits, int jobs) {
  if (jobs > 0) return {jobs, "--jobs"};
  // The comparisons below are strict, so on a tie the earlier source keeps the credit. With 8
  // CPUs, a quota of 1.5 rounds up to 2 cores, and a Slurm count of 2 then changes nothing.
  CoreCount count{limits.affinity > 0 ? limits.affinity : 1, "the CPUs this process may run on"};
  if (limits.quota > 0 && static_cast<int>(std::ceil(limits.quota)) < count.cores)
    count = {std::max(1, static_cast<int>(std::ceil(limits.quota))), "the cgroup's CPU quota"};
  if (limits.slurm > 0 && limits.slurm < count.cores) count = {limits.slurm, "SLURM_CPUS_PER_TASK"};
  return count;
}

CoreLimits read_core_limits() {
  CoreLimits limits;
  limits.affinity = static_cast<int>(std::thread::hardware_concurrency());
#if !defined(_WIN32)
  cpu_set_t set;
  CPU_ZERO(&set);
  // If the call fails, as it can when the machine has more CPUs than the fixed-size set holds, the
  // figure from hardware_concurrency stands.
  if (sched_getaffinity(0, sizeof set, &set) == 0) limits.affinity = CPU_COUNT(&set);
#endif
  const ReadText read = [](const std::string& path) -> std::optional<std::string> {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  if (const auto own = read("/proc/self/cgroup")) limits.quota = cgroup_quota(*own, read);
  // Slurm sets the count per task only when the job asked for one.
  const char* job = std::getenv("SLURM_JOB_ID");
  const char* per_task = std::getenv("SLURM_CPUS_PER_TASK");
  // Text that is no number, or a negative one, becomes 0, which cores_to_use takes as no limit.
  if (job != nullptr && per_task != nullptr) limits.slurm = std::max(0, parse_int32(per_task).value_or(0));
  return limits;
}

namespace {

CoreCount& in_use() {
  // cores_in_use hands out a reference to this same object, so a holder sees a later
  // set_cores_in_use.
  static CoreCount count = cores_to_use(read_core_limits(), 0);
  return count;
}

}  // namespace

void set_cores_in_use(const CoreCount& count) { in_use() = count; }

const CoreCount& cores_in_use() { return in_use(); }

std::string cores_text(const CoreCount& count) {
  return std::to_string(count.cores) + (count.cores == 1 ? " core (" : " cores (") + count.source + ")";
}

}  // namespace hostsim
