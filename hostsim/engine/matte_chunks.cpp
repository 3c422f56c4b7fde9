/*
 * Checks a request for chunked runs, works out one chunk's frames and neighbours, and writes a
 * Slurm job that covers a whole range. A request goes through chunk_usage_problem first, because
 * plan_chunk reads the range and the chunk index without testing that they are set. emit_slurm_job
 * builds one command for the chunks and one for the merge. The two sides meet in the "chunks"
 * folder under the output: chunk_folder names places inside it, and the merge command is pointed
 * at it.
 */
#include "hostsim/engine/matte_chunks.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "hostsim/base/shell_word.h"
#include "hostsim/engine/slurm_job.h"

namespace fs = std::filesystem;

namespace hostsim {

// The first problem found is the one returned, and an empty string means the request can be used.
// Callers must stop on any other result, since later code relies on these checks.
std::string chunk_usage_problem(const MatteRequest& r) {
  const bool chunked = r.chunk != 0;
  // Zero stands for no chunking. A negative size passes here and is refused by the check for sizes
  // below 1.
  if (!chunked) {
    if (r.chunk_index) return "--chunk-index needs --chunk N, the chunks' size";
    if (!r.emit_dir.empty()) return "--emit needs --chunk N, the chunks' size";
    return {};
  }
  if (r.chunk < 1)
    return "--chunk " + std::to_string(r.chunk) + " is no chunk size: give a number of frames, 1 or more";
  // The two sides are equal when both options are given or neither is. With an index and no folder
  // it compares true with false, so the request passes.
  if (r.chunk_index.has_value() == !r.emit_dir.empty())
    return "--chunk N needs either --emit slurm DIR (to write the job) or --chunk-index K (to run chunk K)";
  if (!r.absolute)
    return "--chunk saves files numbered by frame: under --numbering relative the plug-in would number every chunk "
           "from 0";
  if (!r.run.transcript.empty()) return "--transcript names one file, and the chunks of a range are many runs";
  if (r.chunk_index && !r.frames_given) return "--chunk-index needs --frames, the whole range the chunk is part of";
  // Only a chunk's own run refuses the option. With --emit it is accepted, and emit_slurm_job
  // hands it to the merge command.
  if (r.chunk_index && !r.run.fail_on.empty())
    return "--fail-on gates the whole range: give it to hostsim report merge, which judges " +
           counted_words(CheckStage::kRange) + " over every frame";
  return {};
}

namespace {

// The file of frame n of the range the folder lists, or empty.
std::string file_of(const ProjectFolder& folder, int32_t n) {
  if (folder.project.layers.empty()) return {};
  // The index is taken in 64 bits, so a frame far from the layer's first cannot overflow it. With
  // a first image of 1001, frame 1003 is entry 2; a frame outside the list gives an empty name.
  const int64_t i = int64_t{n} - folder.project.layers[0].first_image;
  if (i < 0 || i >= static_cast<int64_t>(folder.files[0].size())) return {};
  return folder.files[0][static_cast<size_t>(i)];
}

}  // namespace

Problem plan_chunk(const MatteRequest& r, const ImageStore& images, FolderScope& scope, ShardPlan& plan) {
  const auto whole = scope.frames;  // --frames, which chunk_usage_problem made sure of
  ShardInfo& info = plan.info;
  info.whole_first = whole->first;
  info.whole_last = whole->second;
  info.chunk_size = r.chunk;
  info.chunk_index = *r.chunk_index;
  plan.inverted = r.invert;
  const auto frames = chunk_frames(whole->first, whole->second, r.chunk, info.chunk_index);
  if (!frames)
    return {"", "--chunk-index " + std::to_string(info.chunk_index) + " is no chunk of frames " + r.frames +
                    " in chunks of " + std::to_string(r.chunk) + ": they are 0 to " +
                    std::to_string(chunk_count(whole->first, whole->second, r.chunk) - 1)};
  info.first = frames->first;
  info.last = frames->second;
  // The frames beside the chunk, when the range has them.
  FolderScope beside = scope;
  // One frame is added on each side, held within the range. In 1001-1010, chunk 1005-1008 opens
  // 1004-1009, while chunk 1001-1004 opens 1001-1005.
  beside.frames = std::make_pair(std::max(whole->first, info.first - 1), std::min(whole->second, info.last + 1));
  const ProjectFolder folder = open_project_folder(r.input, ChannelOrder::rgba(), images, {}, beside);
  if (folder.error) return folder.error;
  ShardNeighbours& n = plan.neighbours;
  // At an end of the range the neighbour's fields are left as they were, so no frame outside the
  // range is named.
  if (info.first > whole->first) n.before = info.first - 1, n.before_file = file_of(folder, n.before);
  if (info.last < whole->second) n.after = info.last + 1, n.after_file = file_of(folder, n.after);
  // The caller's scope is narrowed only once nothing can fail any more; on an error it still holds
  // the whole range.
  scope.frames = frames;
  return {};
}

std::string chunk_folder(const std::string& out, const ShardInfo& info) {
  return (fs::path(out) / "chunks" / (std::to_string(info.first) + "-" + std::to_string(info.last))).string();
}

namespace {

// The words of a chunk's command line: the request's options, every path
// absolute, the range given whole.
std::vector<std::string> chunk_command(const MatteRequest& r, int32_t first, int32_t last) {
  // Paths are made absolute so that the command means the same whatever folder a task starts in.
  auto absolute = [](const std::string& p) { return fs::absolute(p).lexically_normal().string(); };
  std::vector<std::string> w = {absolute(r.program),
                                "matte",
                                absolute(r.input),
                                "--plugin",
                                absolute(r.run.plugin),
                                "--frames",
                                std::to_string(first) + "-" + std::to_string(last),
                                "--chunk",
                                std::to_string(r.chunk),
                                "--out",
                                absolute(r.run.out)};
  w.insert(w.end(), r.chunk_options.begin(), r.chunk_options.end());
  return w;
}

}  // namespace

namespace {

// What a task asks for: a chunk's peak is a fixed part and some 18 frames
// of host pixels in flight between the reads ahead, the plug-in and the
// writers (278 MB at 1920x1080, 730 MB at 3840x2160 on 15 cores); asked
// for with room, 448 and 1024 MB.
int64_t task_memory_mb(int64_t frame_pixels) {
  // Four bytes a pixel, rounded up to whole MB. 1920x1080 gives 8 MB and so 256 + 24 * 8 = 448;
  // 3840x2160 gives 32 MB and so 1024.
  const int64_t frame_mb = (frame_pixels * 4 + (1 << 20) - 1) >> 20;
  return 256 + 24 * frame_mb;
}

// The paths a script holds, which must each be one line.
Problem script_paths_problem(const MatteRequest& r, const fs::path& dir) {
  // A folder that shell_word would change in any way is refused, since quoting does not help on
  // those lines.
  if (shell_word(dir.string()) != dir.string())
    return {dir.string(),
            "cannot hold the job: Slurm reads its folder on #SBATCH lines, where only letters, digits and "
            "-_./=:,+@ are safe"};
  for (const std::string* p : {&r.input, &r.run.out, &r.run.plugin, &r.program, &r.run.scope.choice.alpha_channel})
    if (has_control_character(*p))
      return {"", "a path with a line break or another control character cannot go into a job script"};
  return {};
}

}  // namespace

int emit_slurm_job(const MatteRequest& r, const ProjectFolder& folder, int64_t frame_pixels, Reporter& reporter) {
  const Layer& layer = folder.project.layers[0];
  // The range comes from the opened folder, not from the request's text, so it is known even when
  // --frames was left out. The folder must hold at least one layer.
  const int32_t first = layer.first_image, last = layer.last_image();
  const fs::path dir = fs::absolute(r.emit_dir).lexically_normal();
  if (const Problem e = script_paths_problem(r, dir)) {
    reporter.tell(Reporter::Level::kStop, e);
    return kExitUsage;
  }
  SlurmJob job;
  job.dir = dir.string();
  job.name = job_name(fs::path(r.input).lexically_normal().filename().string());
  job.chunks = chunk_count(first, last, r.chunk);
  job.title = "The mattes of frames " + std::to_string(first) + "-" + std::to_string(last) + " of " +
              fs::absolute(r.input).lexically_normal().string() + " in " + std::to_string(job.chunks) + " chunks of " +
              std::to_string(r.chunk) + " frames";
  job.chunk_command = chunk_command(r, first, last);
  // Without a number of jobs in the request, the job keeps its own default for the processors.
  if (r.run.jobs > 0) job.cpus = r.run.jobs;
  job.out = fs::absolute(r.run.out).lexically_normal().string();
  job.shards = (fs::path(job.out) / "chunks").string();
  // The merge gets the range as well, so that merge_reports can refuse shards left in the folder
  // by a run over another range.
  job.merge_command = {job.chunk_command[0],
                       "report",
                       "merge",
                       job.shards,
                       "--out",
                       job.out,
                       "--frames",
                       std::to_string(first) + "-" + std::to_string(last)};
  if (!r.run.fail_on.empty()) {
    std::string kinds;
    // The names become one comma-separated word, without a comma before the first.
    for (const std::string& k : r.run.fail_on) kinds += (kinds.empty() ? "" : ",") + k;
    job.merge_command.insert(job.merge_command.end(), {"--fail-on", kinds});
  }
  job.memory_mb = task_memory_mb(frame_pixels);
  if (const Problem e = write_slurm_job(job)) {
    reporter.tell(Reporter::Level::kStop, e);
    return kExitWrite;
  }
  reporter.tell(Reporter::Level::kInfo,
                {"", "the Slurm job is in " + job.dir + ": " + (dir / "submit").string() + " submits its " +
                         std::to_string(job.chunks) +
                         " chunks and the merge after them; the views and report.html go to " + job.out});
  return kExitSuccess;
}

}  // namespace hostsim
