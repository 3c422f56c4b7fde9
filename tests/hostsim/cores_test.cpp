// The cores hostsim counts its threads from: the tightest of what the
// system gives the process, and --jobs over all of them.
#include "hostsim/base/cores.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using hostsim::CoreLimits;

// The smallest limit that is set gives the count, and a fractional quota rounds up before it is
// reported: 1.5 gives 2 and 0.2 gives 1. With no limit at all the answer is still 1, and a nonzero
// jobs wins even when larger, as 6 does over a mask of 2.
TEST(CoresToUse, TheTightestLimitWinsAndJobsOverridesThem) {
  struct Case {
    // In order: the CPUs of the mask, the cgroup quota in cores, and Slurm's count; 0 means that
    // limit is not set.
    CoreLimits limits;
    int jobs;
    int cores;
    const char* source;
  };
  const Case cases[] = {
      {{15, 0, 0}, 0, 15, "the CPUs this process may run on"},
      {{2, 0, 0}, 0, 2, "the CPUs this process may run on"},  // taskset -c 0-1
      {{15, 1.5, 0}, 0, 2, "the cgroup's CPU quota"},         // a quota rounds up
      {{15, 0.2, 0}, 0, 1, "the cgroup's CPU quota"},
      {{15, 20, 0}, 0, 15, "the CPUs this process may run on"},  // a quota above the CPUs changes nothing
      {{15, 4, 3}, 0, 3, "SLURM_CPUS_PER_TASK"},
      {{2, 0, 3}, 0, 2, "the CPUs this process may run on"},  // Slurm asks for more than the mask allows
      {{2, 0, 3}, 6, 6, "--jobs"},
      {{0, 0, 0}, 0, 1, "the CPUs this process may run on"},  // the system says nothing
  };
  for (const Case& c : cases) {
    const hostsim::CoreCount count = hostsim::cores_to_use(c.limits, c.jobs);
    EXPECT_EQ(count.cores, c.cores) << c.source;
    // The source is checked as well as the count, since a right number could come with the wrong
    // reason.
    EXPECT_EQ(count.source, c.source);
  }
}

TEST(CgroupQuota, ReadsEitherHierarchyUpToTheRootTakingTheTightest) {
  struct Case {
    const char* name;
    const char* own;  // /proc/self/cgroup
    // Keyed by the full path the lookup must ask for; a path left out reads as a missing file.
    std::map<std::string, std::string> files;
    // In cores, quota over period: 150000 / 100000 is 1.5. 0 means no limit was found.
    double quota;
  };
  const Case cases[] = {
      {"v2, the process's own group", "0::/job/step\n", {{"/sys/fs/cgroup/job/step/cpu.max", "300000 100000\n"}}, 3},
      {"v2, a parent tighter than the group",
       "0::/job/step\n",
       {{"/sys/fs/cgroup/job/step/cpu.max", "max 100000\n"}, {"/sys/fs/cgroup/job/cpu.max", "150000 100000\n"}},
       1.5},
      {"v2, no limit anywhere", "0::/user.slice\n", {{"/sys/fs/cgroup/user.slice/cpu.max", "max 100000\n"}}, 0},
      {"v1, the cpu controller among others",
       "12:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n",
       {{"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "200000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"}},
       2},
      {"v1, no quota (-1)",
       "4:cpu,cpuacct:/\n",
       {{"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       0},
      {"nothing readable", "0::/gone\n", {}, 0},
      {"a line that is no cgroup line", "garbage\n", {}, 0},
  };
  for (const Case& c : cases) {
    // Stands in for the file system, so the result does not depend on the machine's own cgroups.
    // In the first case the parent group has no entry, and the group's own 3 must still come back.
    const hostsim::ReadText read = [&](const std::string& path) -> std::optional<std::string> {
      const auto it = c.files.find(path);
      return it == c.files.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    EXPECT_DOUBLE_EQ(hostsim::cgroup_quota(c.own, read), c.quota) << c.name;
  }
}

// One core takes the singular.
TEST(CoresText, SaysHowManyAndWhy) {
  EXPECT_EQ(hostsim::cores_text({1, "--jobs"}), "1 core (--jobs)");
  EXPECT_EQ(hostsim::cores_text({3, "SLURM_CPUS_PER_TASK"}), "3 cores (SLURM_CPUS_PER_TASK)");
}

}  // namespace
