#include "hostsim/engine/matte.h"

#include <algorithm>
#include <filesystem>

#include "hostsim/base/numbers.h"
#include "hostsim/base/shell_word.h"
#include "hostsim/engine/matte_chunks.h"
#include "hostsim/engine/session.h"
#include "hostsim/files/file_io.h"
#include "hostsim/files/folder_claim.h"
#include "hostsim/files/project_folder.h"
#include "hostsim/files/saved_files.h"

namespace fs = std::filesystem;

namespace hostsim {

std::optional<std::pair<int32_t, int32_t>> parse_frame_range(const std::string& text) {
  // The dash between the two is the first one after a digit.
  size_t dash = std::string::npos;
  for (size_t i = 1; i < text.size(); ++i)
    if (text[i] == '-' && text[i - 1] >= '0' && text[i - 1] <= '9') {
      dash = i;
      break;
    }
  const auto first = parse_int32(text.substr(0, dash));
  const auto last = dash == std::string::npos ? first : parse_int32(text.substr(dash + 1));
  if (!first || !last || *first > *last) return std::nullopt;
  return std::make_pair(*first, *last);
}

std::string matte_session(const MatteRequest& r, int32_t first, int32_t last, const std::string& base) {
  std::string s = "# Written by hostsim matte: frames " + std::to_string(first) + " to " + std::to_string(last) +
                  ", clips " + std::to_string(r.low) + " to " + std::to_string(r.high) +
                  (r.invert ? ", inverted" : "") + ". A fresh panel shows the clips 0 and 255.\n";
  s += "open\nparameters 0\nevent opened\n";
  // The high clip first, so that the low one never has to pass it.
  if (r.high != 255) s += "slide end " + std::to_string(r.high - 255) + "\n";
  if (r.low != 0) s += "slide start " + std::to_string(r.low) + "\n";
  if (r.invert) s += "click invert\n";
  // The plug-in cuts the name at its last dot; the files go straight into
  // the output folder, whatever folder the answer names.
  s += "answer file " + session_quoted("c:\\mattes\\" + base + "." + r.run.image_mode) + "\n";
  s += "answer number " + std::to_string(first) + "\n";
  s += "answer number " + std::to_string(last) + "\n";
  s += std::string("answer choice ") + (r.absolute ? "first" : "second") + "\n";
  s += "click save\nevent closed\n";
  return s;
}

namespace {

// The frames the run will show, read from their headers before anything is
// written: a frame without alpha refused unless taken as opaque, a frame of
// another size named. A problem, or none.
Problem check_frames(const ProjectFolder& folder, const MatteRequest& r, const ImageStore& images,
                     const ReadChoice& choice, Reporter& reporter, int64_t& frame_pixels) {
  std::vector<std::string> without_alpha;
  std::optional<ImageFacts> before;
  for (const std::string& file : folder.files[0]) {
    Problem problem;
    const std::optional<ImageFacts> facts = images.facts(file, choice, problem);
    if (!facts) {
      if (problem) return problem;
      continue;  // a store that cannot tell before reading
    }
    if (!facts->has_alpha) without_alpha.push_back(file);
    if (before && (facts->width != before->width || facts->height != before->height))
      reporter.tell(Reporter::Level::kNote,
                    {file, "is " + std::to_string(facts->width) + " x " + std::to_string(facts->height) +
                               ", the frame before it " + std::to_string(before->width) + " x " +
                               std::to_string(before->height)});
    before = facts;
    frame_pixels = std::max(frame_pixels, int64_t{facts->width} * facts->height);
  }
  if (without_alpha.empty() || r.opaque) return {};
  const size_t more = without_alpha.size() - 1;
  return {"", without_alpha.front() + " has no alpha channel" +
                  (more == 1  ? " (nor has one more of the frames)"
                   : more > 1 ? " (nor have " + std::to_string(more) + " more of the frames)"
                              : std::string()) +
                  ": its matte would be all white. Name the channel that holds the matte with --alpha-channel NAME, or "
                  "pass --opaque to take such frames as opaque"};
}

// The bytes the file request cannot carry in a name: the plug-in splits
// its answer at the last backslash and refuses a bar or a line break.
bool carried(char c) { return c != '\\' && c != '|' && c != '\n' && c != '\r'; }

// The name the views take before their number: the frames' own, when it
// can stand before the plug-in's dot (two characters at least), each byte
// the file request cannot carry made '_', and the user told. A problem when
// the views' names would be longer than a file name may be.
Problem views_base(const ProjectFolder& folder, const MatteRequest& r, Reporter& reporter, std::string& base) {
  base = folder.prefixes[0];
  if (base.size() < 2) base = "matte.";
  const std::string& frame = folder.files[0].front();
  if (!std::all_of(base.begin(), base.end(), carried)) {
    std::replace_if(
        base.begin(), base.end(), [](char c) { return !carried(c); }, '_');
    reporter.tell(Reporter::Level::kNote,
                  {frame,
                   "its name holds a backslash, a bar or a line break, which the file request cannot carry: "
                   "the views are named " +
                       base + "NNNNN." + r.run.image_mode});
  }
  // The plug-in numbers a view with five digits at least, after the name
  // cut at its last dot.
  const Layer& layer = folder.project.layers[0];
  const size_t digits =
      std::max({size_t{5}, std::to_string(layer.first_image).size(), std::to_string(layer.last_image()).size()});
  if (base.size() + digits + 1 + r.run.image_mode.size() > 255)
    return {frame, "its name is too long to name the views after: a file name has at most 255 bytes"};
  return {};
}

}  // namespace

namespace {

// The files of a run of the request over the folder: the session beside
// the views, or a chunk's session and shard in a folder of its own.
RunConfig matte_run(const MatteRequest& r, const FolderScope& scope, const std::optional<ShardPlan>& shard) {
  RunConfig run = r.run;
  run.project = r.input;
  run.scope = scope;
  run.saved_root = r.run.out;
  run.saved_flat = true;
  if (shard) {
    run.out = chunk_folder(r.run.out, shard->info);
    run.shard = shard;
    run.report = true;
  }
  run.session = (fs::path(run.out) / "matte.session").string();
  run.strict = true;  // every question is answered: a warning means something went wrong
  return run;
}

// What the request takes of the folder, a chunk's share when it is one; a usage problem, or none.
Problem matte_scope(const MatteRequest& r, const ImageStore& images, FolderScope& scope,
                    std::optional<ShardPlan>& shard) {
  if (r.low < 0 || r.high > 255 || r.low >= r.high)
    return {"", "the clips must satisfy 0 <= --low < --high <= 255, as the panel keeps them"};
  if (r.frames_given && r.frames.empty())
    return {"", "--frames is empty: give a range such as 1001-1010, or leave it out to save every frame"};
  if (const std::string why = chunk_usage_problem(r); !why.empty()) return {"", why};
  scope = r.run.scope;
  scope.top_layer_only = true;
  if (!r.frames.empty()) {
    const auto range = parse_frame_range(r.frames);
    if (!range) return {"", "--frames " + r.frames + " is not a range such as 1001-1010"};
    scope.frames = *range;
  }
  if (const std::string why = out_folder_problem(r.run.out, r.input); !why.empty()) return {"", why};
  if (!r.chunk_index) return {};
  shard.emplace();
  return plan_chunk(r, images, scope, *shard);
}

}  // namespace

int run_matte(const MatteRequest& r, const ImageStore& images, Reporter& reporter) {
  auto stop = [&reporter](int status, const std::string& message) {
    reporter.tell(Reporter::Level::kStop, {"", message});
    return status;
  };
  FolderScope scope;
  std::optional<ShardPlan> shard;
  if (const Problem why = matte_scope(r, images, scope, shard)) return stop(kExitUsage, why.text());
  const ProjectFolder folder = open_project_folder(r.input, ChannelOrder::rgba(), images, {}, scope);
  if (folder.error) return stop(kExitUsage, folder.error.text());
  int64_t frame_pixels = 0;
  if (const Problem why = check_frames(folder, r, images, scope.choice, reporter, frame_pixels))
    return stop(kExitUsage, why.text());
  if (!r.emit_dir.empty()) return emit_slurm_job(r, folder, frame_pixels, reporter);
  const Layer& layer = folder.project.layers[0];
  const int32_t first = layer.first_image, last = layer.last_image();
  std::string base;
  if (const Problem why = views_base(folder, r, reporter, base)) return stop(kExitUsage, why.text());

  const RunConfig run = matte_run(r, scope, shard);
  std::error_code ec;
  fs::create_directories(run.out, ec);
  if (ec) return stop(kExitWrite, "cannot create the output folder " + run.out + ": " + ec.message());
  // The chunks of a job share the folder of the views, each alone in its own.
  const FolderClaim views(r.run.out, shard ? Claim::kShared : Claim::kAlone);
  if (views.error()) return stop(views.taken() ? kExitBusy : kExitWrite, views.error().text());
  std::optional<FolderClaim> own;
  if (shard && own.emplace(run.out, Claim::kAlone).error())
    return stop(own->taken() ? kExitBusy : kExitWrite, own->error().text());
  if (const size_t left = remove_left_temporaries(run.out); left > 0)
    reporter.tell(Reporter::Level::kNote,
                  {run.out, "removed " + std::to_string(left) + " temporary files an interrupted run left"});
  if (const Problem e = write_file_atomically(run.session, matte_session(r, first, last, base)))
    return stop(kExitWrite, e.text());
  const int status = run_program(run, images, SettingsFormat{}, reporter);
  if (status == kExitSuccess && !shard)
    reporter.tell(Reporter::Level::kInfo,
                  {"", "the session is in " + run.session + "; this replays it: " +
                           shell_word(r.program.empty() ? std::string("hostsim") : r.program) + " run --plugin " +
                           shell_word(run.plugin) + " --project " + shell_word(run.project) + " --session " +
                           shell_word(run.session) + " --out " + shell_word((fs::path(run.out) / "replay").string())});
  return status;
}

}  // namespace hostsim
