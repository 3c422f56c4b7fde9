// A range of `hostsim matte` as a Slurm job: an array job whose task K runs
// chunk K, and a merge that runs once every chunk has succeeded. The scripts
// run under sbatch as they are written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/base/problem.h"

namespace hostsim {

struct SlurmJob {
  std::string dir;    // the job's folder, absolute
  std::string name;   // the jobs' name in the queue
  std::string title;  // what the job does, for the scripts' headers
  int32_t chunks = 0;
  // A task's command (the chunk's index is added from the array), and the merge's.
  std::vector<std::string> chunk_command, merge_command;
  std::string out, shards;  // where the views and the report go; where the chunks' shards go
  int64_t memory_mb = 0;    // what a task asks for
  int32_t cpus = 2;         // the cores a task asks for
};

// DIR/chunks.sbatch, DIR/merge.sbatch, DIR/submit (which submits both) and
// DIR/logs; a problem, or none.
Problem write_slurm_job(const SlurmJob& job);

// The name of a queue's job: letters, digits, dot, dash and underscore of
// text, "mattelens-" before them.
std::string job_name(const std::string& text);

}  // namespace hostsim
