// `hostsim matte`: the grey views of a range of frames saved as files in one
// command, by driving the real plug-in through its panel exactly as a user
// would: open it, move the minisliders to the clips, invert, press save and
// answer its questions. The session it plays is written beside the files,
// so that `hostsim run` can replay it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "hostsim/engine/runner.h"
#include "hostsim/files/image_store.h"

namespace hostsim {

struct MatteRequest {
  std::string input;          // a folder of frames, or a project (its top layer is used)
  std::string frames;         // "1001-1010", "1001", or empty for the whole layer
  bool frames_given = false;  // --frames was on the command line, even empty
  bool opaque = false;        // frames without alpha are taken as opaque instead of refused
  int32_t low = 0, high = 255;
  bool invert = false;
  bool absolute = true;  // files numbered by frame; else from 0
  RunConfig run;         // plugin, out, image mode, channel order
  // A range in chunks of this many frames: with emit_dir, the Slurm job
  // that runs them is written there; with chunk_index, that chunk is run.
  int32_t chunk = 0;
  std::optional<int32_t> chunk_index;
  std::string emit_dir;
  std::string program;  // this program, which the job's tasks run
  // The options of the command line, as given, that each chunk of the job
  // gets too (the input, plug-in, output folder, range and chunk size it
  // gets from the fields above).
  std::vector<std::string> chunk_options;
};

// "A-B" or "A"; negative frames as "-3--1". nullopt for anything else.
std::optional<std::pair<int32_t, int32_t>> parse_frame_range(const std::string& text);

// The session that does it, given the first and last frame and the base name
// of the files (what stands before their number).
std::string matte_session(const MatteRequest& request, int32_t first, int32_t last, const std::string& base);

// Checks the request, writes the session to OUT/matte.session and runs it.
// Returns the exit status, as run_program does. Each saved file is told to
// the reporter, which lists them (the terminal's, on standard output).
int run_matte(const MatteRequest& request, const ImageStore& images, Reporter& reporter);

}  // namespace hostsim
