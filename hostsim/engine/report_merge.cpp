/*
 * Joins the report shards of a range's chunks into one report. merge_reports finds the shard
 * folders, reads each shard and holds it against the first, then gathers the frames in a map
 * ordered by number. Each map entry also keeps the index of its shard in the vector, so that
 * vector must not be reordered while the map is in use. Gaps, duplicates and differing context
 * frames are all looked for before the output folder is touched. Only then are the frames judged
 * together and the report written.
 */
#include "hostsim/engine/report_merge.h"

#include "hostsim/files/folder_claim.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "hostsim/engine/matte.h"
#include "hostsim/engine/run_config.h"
#include "hostsim/files/folder_claim.h"
#include "hostsim/files/project_folder.h"

namespace fs = std::filesystem;

namespace hostsim {

namespace {

constexpr const char* kShardFile = "shard.json";

// The folder stays with the shard because the frames' file names are relative to it, and because
// messages name it.
struct ReadShard {
  fs::path folder;
  ReportShard shard;
};

// The shard folders the arguments name: a chunk's folder, or a folder of
// them. Subfolders without a shard are chunks that failed or still run.
Problem shard_folders(const std::vector<std::string>& args, std::vector<fs::path>& shards,
                      std::vector<fs::path>& without) {
  for (const std::string& arg : args) {
    std::error_code ec;
    // An argument that holds a shard itself is taken as one chunk, and its subfolders are not
    // looked at.
    if (fs::is_regular_file(fs::path(arg) / kShardFile, ec)) {
      shards.emplace_back(arg);
      continue;
    }
    if (!fs::is_directory(arg, ec)) return {arg, "is no folder"};
    std::vector<fs::path> children;
    for (const fs::directory_entry& e : fs::directory_iterator(arg, ec))
      if (e.is_directory(ec)) children.push_back(e.path());
    // Directory iteration has no set order. Sorting keeps the messages stable, and also which
    // shard comes first and serves as the reference for the others.
    std::sort(children.begin(), children.end());
    for (const fs::path& child : children)
      (fs::is_regular_file(child / kShardFile, ec) ? shards : without).push_back(child);
    // Only a folder with no subfolders at all is a problem here. If it has some but none holds a
    // shard, they land in the second list and merge_reports decides.
    if (children.empty()) return {arg, "holds neither a report shard nor folders of chunks"};
  }
  return {};
}

Problem read_shard(const fs::path& folder, ReadShard& into) {
  const fs::path file = folder / kShardFile;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // This catches a file that did not open. An empty file gets past it and is then reported as not
  // JSON.
  if (!in) return {file.string(), "cannot be read"};
  // The last argument turns exceptions off, so broken text gives a discarded value that is tested
  // below.
  const nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
  std::string why = json.is_discarded() ? "it is not JSON" : "";
  std::optional<ReportShard> shard = json.is_discarded() ? std::nullopt : shard_from_json(json, why);
  if (!shard) return {file.string(), why};
  into = {folder, std::move(*shard)};
  return {};
}

std::string frames_text(int32_t first, int32_t last) {
  return first == last ? "frame " + std::to_string(first)
                       : "frames " + std::to_string(first) + "-" + std::to_string(last);
}

// Whether a shard fits the others: the same range, chunks and thresholds.
Problem fits(const ReadShard& s, const ReadShard& first) {
  // Each shard is compared with the first alone, which is enough because equality with the same
  // shard makes them all agree. The first is also compared with itself and passes.
  const ShardInfo &a = s.shard.info, &b = first.shard.info;

  if (a.whole_first != b.whole_first || a.whole_last != b.whole_last || a.chunk_size != b.chunk_size)
    return {(s.folder / kShardFile).string(),
            "is a chunk of " + frames_text(a.whole_first, a.whole_last) + " in chunks of " +
                std::to_string(a.chunk_size) + ", " + (first.folder / kShardFile).string() + " of " +
                frames_text(b.whole_first, b.whole_last) + " in chunks of " + std::to_string(b.chunk_size)};
  // The joined list is judged with the first shard's thresholds, so a shard checked with others
  // could not be merged consistently.
  if (s.shard.thresholds != first.shard.thresholds)
    return {(s.folder / kShardFile).string(),
            "was checked with other thresholds than " + (first.folder / kShardFile).string()};
  return {};
}

}  // namespace

namespace {

// Whether a shard's frame is one it read beside its own (a context frame,
// or an unread one when that reading failed).
bool beside(const ReportFrame& f, const ShardInfo& i) { return f.number < i.first || f.number > i.last; }

// Each saved, written or unread frame of the shards by its number, from
// the shard that holds it; a frame two shards hold is a problem.
Problem own_frames(const std::vector<ReadShard>& shards, std::map<int32_t, std::pair<ReportFrame, size_t>>& into) {
  for (size_t i = 0; i < shards.size(); ++i)
    for (const ReportFrame& f : shards[i].shard.frames) {
      // Context frames are left out, or each border would look like a duplicate: chunk 1001-1004
      // may also hold 1005, which belongs to the next chunk.
      if (beside(f, shards[i].shard.info)) continue;
      // An entry that is already there is left alone, so on a duplicate the iterator still leads
      // to the shard that came first.
      const auto [at, added] = into.try_emplace(f.number, f, i);
      if (!added)
        return {"", "frame " + std::to_string(f.number) + " is in two shards: " +
                        shards[at->second.second].folder.string() + " and " + shards[i].folder.string()};
    }
  return {};
}

// The frames of first to last no shard holds, a line for each chunk.
std::vector<std::string> missing_frames(const std::map<int32_t, std::pair<ReportFrame, size_t>>& frames,
                                        const ShardInfo& i) {
  std::map<int32_t, std::vector<int32_t>> by_chunk;
  // The 64-bit counter lets the loop end even when the last frame is the largest 32-bit number.
  // The chunk is the offset divided by the size: from 1001 in chunks of 4, frame 1006 gives 5 / 4
  // = 1.
  for (int64_t n = i.whole_first; n <= i.whole_last; ++n)
    if (!frames.contains(static_cast<int32_t>(n)))
      by_chunk[static_cast<int32_t>((n - i.whole_first) / i.chunk_size)].push_back(static_cast<int32_t>(n));
  std::vector<std::string> lines;
  for (const auto& [chunk, numbers] : by_chunk)
    lines.push_back("frames " + number_ranges(numbers) + " (chunk " + std::to_string(chunk) +
                    "): no shard holds them; run that chunk again (--chunk-index " + std::to_string(chunk) + ")");
  return lines;
}

bool same_reading(const ReportFrame& context, const ReportFrame& own) {
  // Two unread frames count as the same, and an unread one never matches a read one. Otherwise the
  // numbers and the histogram must be exactly equal, with no tolerance.
  const bool unread = context.kind == FrameKind::kUnread;
  if (unread != (own.kind == FrameKind::kUnread)) return false;
  return unread || (context.coverage == own.coverage && context.black == own.black && context.white == own.white &&
                    context.stats.histogram == own.stats.histogram);
}

// A frame one chunk read beside its own must be the frame its own chunk
// saved, or the border's checks were made on something else.
Problem check_context(const std::vector<ReadShard>& shards,
                      const std::map<int32_t, std::pair<ReportFrame, size_t>>& frames) {
  for (const ReadShard& s : shards)
    for (const ReportFrame& c : s.shard.frames) {
      if (!beside(c, s.shard.info)) continue;
      const auto own = frames.find(c.number);
      // A context frame that no shard owns has nothing to be compared with and is passed over. For
      // frames of the range this does not arise, as merge_reports stops on missing frames first.
      if (own == frames.end() || same_reading(c, own->second.first)) continue;
      return {"", "frame " + std::to_string(c.number) + " differs between " +
                      shards[own->second.second].folder.string() + ", which saved it, and " + s.folder.string() +
                      ", which read it beside its own frames: were the chunks run on the same frames with the same "
                      "clips and options?"};
    }
  return {};
}

// The frames in order, their files named from out, judged over the range.
std::vector<ReportFrame> joined(const std::vector<ReadShard>& shards,
                                std::map<int32_t, std::pair<ReportFrame, size_t>>& frames, const fs::path& out,
                                const ReportThresholds& thresholds) {
  std::vector<ReportFrame> list;
  const fs::path from = fs::absolute(out).lexically_normal();
  for (auto& [number, entry] : frames) {
    ReportFrame& f = entry.first;
    // A name relative to the shard's folder is made relative to the report's. For example,
    // ../../a.png seen from OUT/chunks/1001-1004 becomes a.png. An empty name stays empty rather
    // than turning into the path of the folder.
    if (!f.file.empty())
      f.file = (fs::absolute(shards[entry.second].folder) / f.file)
                   .lexically_normal()
                   .lexically_relative(from)
                   .generic_string();
    // The frames are moved out of the map, so whatever needs their contents, such as
    // check_context, has to run before this.
    list.push_back(std::move(f));
  }
  // Judging comes last because it needs the complete list, which the map has already put in
  // ascending order.
  judge_frames(list, thresholds);
  return list;
}

}  // namespace

int merge_reports(const MergeRequest& r, Reporter& reporter) {
  auto stop = [&reporter](int status, const Problem& problem) {
    reporter.tell(Reporter::Level::kStop, problem);
    return status;
  };
  std::vector<fs::path> folders, without;
  if (const Problem e = shard_folders(r.shards, folders, without)) return stop(kExitUsage, e);
  // A chunk without a shard is only a note at this point; whether its frames are really lacking is
  // settled by missing_frames.
  for (const fs::path& f : without)
    reporter.tell(Reporter::Level::kNote, {f.string(), "holds no report shard: its chunk failed, or has not ended"});
  if (folders.empty()) return stop(kExitIncomplete, {"", "no report shard to merge"});
  std::vector<ReadShard> shards(folders.size());
  for (size_t i = 0; i < folders.size(); ++i) {
    // The first pass fills shards[0] before anything is compared with it, so reading and comparing
    // can share one loop.
    if (const Problem e = read_shard(folders[i], shards[i])) return stop(kExitUsage, e);
    if (const Problem e = fits(shards[i], shards[0])) return stop(kExitUsage, e);
  }
  ShardInfo whole = shards[0].shard.info;
  if (!r.frames.empty()) {
    const auto range = parse_frame_range(r.frames);
    if (!range) return stop(kExitUsage, {"", "--frames " + r.frames + " is not a range such as 1001-1200"});
    if (range->first != whole.whole_first || range->second != whole.whole_last)
      return stop(kExitUsage, {"", "the shards are chunks of " + frames_text(whole.whole_first, whole.whole_last) +
                                       ", not of --frames " + r.frames});
  }
  std::map<int32_t, std::pair<ReportFrame, size_t>> frames;
  if (const Problem e = own_frames(shards, frames)) return stop(kExitIncomplete, e);
  const std::vector<std::string> missing = missing_frames(frames, whole);
  // All the gaps are told before stopping, so that one merge shows every chunk to run again.
  for (const std::string& line : missing) reporter.tell(Reporter::Level::kError, {"", line});
  if (!missing.empty())
    return stop(kExitIncomplete, {"", "the report of " + frames_text(whole.whole_first, whole.whole_last) +
                                          " is not whole; nothing was written"});
  if (const Problem e = check_context(shards, frames)) return stop(kExitIncomplete, e);
  const ReportThresholds thresholds = shards[0].shard.thresholds;
  const std::vector<ReportFrame> list = joined(shards, frames, r.out, thresholds);
  std::error_code ec;
  fs::create_directories(r.out, ec);
  if (ec) return stop(kExitWrite, {r.out, "cannot be made: " + ec.message()});
  // Every chunk has ended: what their killed runs left half-written goes.
  const FolderClaim claim(r.out, Claim::kAlone);
  // A folder held by another run gets the busy status, any other failure to claim it the write
  // status. The claim lives until the function returns, so it spans both the clean-up and the
  // writing.
  if (claim.error()) return stop(claim.taken() ? kExitBusy : kExitWrite, claim.error());
  if (const size_t left = remove_left_temporaries(r.out); left > 0)
    reporter.tell(Reporter::Level::kNote,
                  {r.out, "removed " + std::to_string(left) + " temporary files an interrupted run left"});
  // Each chunk played a session of its own, beside its shard.
  const std::string sessions = (shards[0].folder.parent_path() / "*" / "matte.session").string() + " (" +
                               std::to_string(shards.size()) + " chunks)";
  const ReportHeading heading{"Matte report", shards[0].shard.project, sessions, r.out};
  if (const Problem e = write_report_files(r.out, list, thresholds, heading, r.junit)) return stop(kExitWrite, e);
  reporter.tell(Reporter::Level::kInfo, {"", "the matte report is in " + (fs::path(r.out) / "report.html").string()});
  const QcCounts qc = qc_counts(list);
  reporter.tell(Reporter::Level::kInfo, {"", qc_line(qc)});
  // The gate comes after the report is written, so a merge that ends as flagged still leaves the
  // report to look at.
  if (const std::string failing = failing_kinds(qc, r.fail_on); !failing.empty())
    return stop(kExitFlagged, {"", "the report flagged frames for " + failing + " (--fail-on)"});
  return kExitSuccess;
}

}  // namespace hostsim
