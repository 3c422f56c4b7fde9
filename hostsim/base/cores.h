// The cores this process may use: fewer than the machine has under taskset,
// a container's CPU quota or a Slurm allocation, and the program's threads
// are counted from them, never from the machine's.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace hostsim {

// What the system says of the cores this process is given; 0 where it says
// nothing.
struct CoreLimits {
  int affinity = 0;  // CPUs in the process's affinity mask
  double quota = 0;  // the cgroups' CPU quota, in cores (1.5: one and a half)
  int slurm = 0;     // SLURM_CPUS_PER_TASK, in a Slurm job
};

// The cores a run uses, and what set the figure, for the help and the report.
struct CoreCount {
  int cores = 1;
  std::string source;
};

// The smallest of the limits, a quota rounded up; jobs (0: not given) overrides them all.
CoreCount cores_to_use(const CoreLimits& limits, int jobs);

// A file's text, or nullopt when it cannot be read: how the cgroup files are read.
using ReadText = std::function<std::optional<std::string>(const std::string& path)>;

// The tightest CPU quota on the way from this process's cgroup up to the
// root, cgroup v2 (cpu.max) or v1 (cpu.cfs_quota_us over cpu.cfs_period_us),
// given /proc/self/cgroup's text; 0 for none.
double cgroup_quota(const std::string& proc_self_cgroup, const ReadText& read);

// The limits of this process, read from the system.
CoreLimits read_core_limits();

// The count the program runs on, set once from its command line before any
// pool is made; until then the limits of this process, read from the system.
void set_cores_in_use(const CoreCount& count);
const CoreCount& cores_in_use();

// "15 cores (the CPUs this process may run on)".
std::string cores_text(const CoreCount& count);

}  // namespace hostsim
