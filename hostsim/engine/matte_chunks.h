// `hostsim matte` over a range in chunks: the checks of --chunk, a chunk's
// place in its range, and the Slurm job that runs every chunk and merges
// their reports. A chunk saves its views where the whole range's go and
// writes its own files (session, report shard) into OUT/chunks/FIRST-LAST.
#pragma once

#include <cstdint>
#include <string>

#include "hostsim/base/problem.h"
#include "hostsim/engine/matte.h"
#include "hostsim/files/project_folder.h"
#include "hostsim/report/report_shard.h"

namespace hostsim {

// What makes --chunk, --chunk-index and --emit unusable together with the
// rest of the request; none when they are not given.
std::string chunk_usage_problem(const MatteRequest& request);

// Chunk --chunk-index of the request's range: its frames, and the files of
// the frames beside it, which the report's checks read. scope gets the
// chunk's frames; a usage problem, or none.
Problem plan_chunk(const MatteRequest& request, const ImageStore& images, FolderScope& scope, ShardPlan& plan);

// Where a chunk's own files go: OUT/chunks/FIRST-LAST.
std::string chunk_folder(const std::string& out, const ShardInfo& info);

// Writes the job's folder for the range the folder (opened on it) holds,
// instead of running; returns the exit status.
int emit_slurm_job(const MatteRequest& request, const ProjectFolder& folder, int64_t frame_pixels, Reporter& reporter);

}  // namespace hostsim
