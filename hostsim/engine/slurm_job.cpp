/*
 * Writes a Slurm job's folder: two batch scripts and a submit script, all built as strings from
 * one SlurmJob before the first is written. The submit script queues the chunk array, takes its id
 * from sbatch and hands it to the merge as a dependency, so a failed chunk keeps the merge from
 * running. The commands and the shell variables go through shell_word, as bash reads them again
 * when a script runs.
 */
#include "hostsim/engine/slurm_job.h"

#include <filesystem>

#include "hostsim/base/shell_word.h"
#include "hostsim/files/file_io.h"

namespace fs = std::filesystem;

namespace hostsim {

namespace {

std::string command_line(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) {
    if (!line.empty()) line += ' ';
    line += shell_word(w);
  }
  return line;
}

// What every script says first: what the job does, and that its paths are
// the same on every node.
std::string header(const SlurmJob& job, const std::string& what) {
  return "#!/bin/bash\n# " + what + "\n# " + job.title +
         ", written by hostsim matte --emit slurm.\n"
         "# Every path in it is absolute: the nodes must see them at the same places (a folder they share),\n"
         "# hostsim and the plug-in among them. Options given to sbatch override those below.\n";
}

// The folders the messages name, as shell variables.
std::string places(const SlurmJob& job) {
  return "out=" + shell_word(job.out) + "\nshards=" + shell_word(job.shards) + "\n";
}

// The #SBATCH lines stand before the first command, because sbatch stops reading them there. Tasks
// count from 0: 4 chunks give --array=0-3, so job.chunks must be at least 1. The index follows
// command_line's words in double quotes, for bash to expand when the task runs. With exec the
// command's exit status is the task's, which the merge's dependency tests.
std::string chunks_script(const SlurmJob& job) {
  const fs::path dir(job.dir);
  return header(job, "The chunks: array task K saves the views of chunk K and writes its report shard.") +
         "# Run one chunk again alone: sbatch --array=K " + shell_word((dir / "chunks.sbatch").string()) +
         "\n#SBATCH --job-name=" + job.name + "\n#SBATCH --array=0-" + std::to_string(job.chunks - 1) +
         // One log a run of a task, the array's job id first: a task run
         // again keeps the log of the run that failed beside its own.
         "\n#SBATCH --output=" + (dir / "logs" / "chunk-%A_%a.log").string() +
         "\n#SBATCH --cpus-per-task=" + std::to_string(job.cpus) + "\n#SBATCH --mem=" + std::to_string(job.memory_mb) +
         "M\nset -euo pipefail\n" + places(job) + "echo \"chunk ${SLURM_ARRAY_TASK_ID} of " +
         std::to_string(job.chunks) + ": its views go to $out, its report shard to $shards\"\nexec " +
         command_line(job.chunk_command) + " --chunk-index \"${SLURM_ARRAY_TASK_ID}\"\n";
}

std::string merge_script(const SlurmJob& job) {
  const fs::path dir(job.dir);
  return header(job, "The merge: the chunks' shards joined into one report; it runs after every chunk succeeded.") +
         "#SBATCH --job-name=" + job.name + "-merge\n#SBATCH --output=" + (dir / "logs" / "merge-%j.log").string() +
         "\n#SBATCH --cpus-per-task=1\nset -euo pipefail\n" + places(job) +
         "echo \"the report of the whole range goes to $out\"\nexec " + command_line(job.merge_command) + "\n";
}

// sbatch --parsable prints the id, with ";cluster" after it on some set-ups, so %%;* cuts
// "123;east" to "123". Without --kill-on-invalid-dep a merge whose chunk failed could stay
// pending, and a --wait on it would not return.
std::string submit_script(const SlurmJob& job) {
  const fs::path dir(job.dir);
  const std::string chunks = shell_word((dir / "chunks.sbatch").string()),
                    merge = shell_word((dir / "merge.sbatch").string());
  // The || status=$? keeps set -e from ending the script when sbatch fails, so the lines after it
  // still run. The state is looked up only under --wait or -W, since otherwise the merge has not
  // run yet. There || true covers a grep that finds nothing, which pipefail would make fatal. A
  // status of 0 with a state other than COMPLETED becomes 1; a nonzero one is kept.
  return header(job,
                "Submits the chunks and, after them, the merge. Arguments go to the merge's sbatch: with --wait this\n"
                "# ends with the merge's own status, and with 1 when the merge never ran (a chunk failed).") +
         "set -euo pipefail\n" + places(job) + "logs=" + shell_word((dir / "logs").string()) +
         "\nchunks=$(sbatch --parsable " + chunks +
         ")\nchunks=${chunks%%;*}\n"
         "echo \"the chunks are job $chunks: their views go to $out, their logs to $logs\"\n"
         "echo \"the merge waits for them; the report of the whole range goes to $out\"\n"
         "status=0\n"
         "merge=$(sbatch --parsable --dependency=afterok:\"$chunks\" --kill-on-invalid-dep=yes \"$@\" " +
         merge +
         ") || status=$?\n"
         "merge=${merge%%;*}\n"
         "echo \"Submitted batch job $merge\"\n"
         "case \" $* \" in\n"
         "  *\" --wait \"* | *\" -W \"*)\n"
         "    state=$(scontrol show job \"$merge\" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | head -n 1 || true)\n"
         "    reason=$(scontrol show job \"$merge\" 2>/dev/null | grep -o 'Reason=[^ ]*' | head -n 1 || true)\n"
         "    if [ \"$state\" != JobState=COMPLETED ]; then\n"
         "      echo \"the merge did not succeed (${state#JobState=} ${reason#Reason=}): the chunks' logs are in "
         "$logs\" >&2\n"
         "      [ \"$status\" != 0 ] || status=1\n"
         "    fi\n"
         "    ;;\n"
         "esac\n"
         "exit \"$status\"\n";
}

}  // namespace

// Other characters are dropped, not replaced: "shot 01/a" gives "mattelens-shot01a", so different
// texts can give the same name.
std::string job_name(const std::string& text) {
  std::string name = "mattelens-";
  for (const char c : text)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_')
      name += c;
  return name;
}

Problem write_slurm_job(const SlurmJob& job) {
  const fs::path dir(job.dir);
  std::error_code ec;
  // Slurm does not make the folder of an --output path, so logs has to exist before a job starts;
  // this call makes job.dir on the way.
  fs::create_directories(dir / "logs", ec);
  if (ec) return {(dir / "logs").string(), "cannot be made: " + ec.message()};
  const std::pair<const char*, std::string> files[] = {
      {"chunks.sbatch", chunks_script(job)}, {"merge.sbatch", merge_script(job)}, {"submit", submit_script(job)}};
  for (const auto& [name, text] : files) {
    const fs::path file = dir / name;
    // The first failed write ends the loop, and the scripts already written stay.
    if (Problem e = write_file_atomically(file.string(), text)) return e;
    fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add,
                    ec);
  }
  return {};
}

}  // namespace hostsim
