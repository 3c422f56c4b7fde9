/*
 * Opens two versions of a matte range as project folders, pairs their top layers' frames by number
 * and measures each pair pixel by pixel. run_compare checks the request first, then passes each
 * pair to compare_frame, which writes a difference picture and returns a CompareFrame. Those rows,
 * ordered by frame number, are the one source for the JSON, CSV and HTML results, the closing line
 * and the exit status. A frame that cannot be compared becomes a row with its problem text, so one
 * bad file does not end the run.
 */
#include "hostsim/engine/compare.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "hostsim/engine/matte.h"
#include "hostsim/engine/run_config.h"
#include "hostsim/files/file_io.h"
#include "hostsim/files/project_folder.h"
#include "hostsim/files/saved_files.h"
#include "hostsim/report/compare_report.h"

namespace fs = std::filesystem;

namespace hostsim {

namespace {

// A version's frames by number: the file each is read from.
std::map<int32_t, std::string> frames_of(const ProjectFolder& folder) {
  std::map<int32_t, std::string> out;
  // Without a layer there is no files[0] to index; the empty map makes each frame of the other
  // version count as missing.
  if (folder.project.layers.empty()) return out;
  const Layer& layer = folder.project.layers[0];
  // The position in the list gives the number: with first_image 1001, entry 2 is frame 1003. A gap
  // is an empty name and gets no key, yet still advances the count.
  for (size_t i = 0; i < folder.files[0].size(); ++i)
    if (!folder.files[0][i].empty()) out[layer.first_image + static_cast<int32_t>(i)] = folder.files[0][i];
  return out;
}

// The difference of two pictures of one size: counts, and a picture white
// beyond the threshold, grey within it, black where they are equal.
void difference(const Image& a, const Image& b, int threshold, CompareFrame& f, Image& picture) {
  // Both pictures must have the same size, which compare_frame checks beforehand: the loop indexes
  // b by a's pixel count.
  picture = make_image(a.width, a.height);
  f.pixels = a.pixels.size();
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    // The largest difference among the four 8-bit channels, alpha included, decides for the pixel.
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
      most = std::max(most, std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFFu) -
                                     static_cast<int>((b.pixels[i] >> shift) & 0xFFu)));
    // Differences within the threshold count here too, so max_difference can be above 0 in a frame
    // that is not changed.
    f.max_difference = std::max(f.max_difference, most);
    f.differing += most > threshold;
    // With threshold 2, a difference of 2 gives grey 96 and is not counted, while 3 gives white
    // 255 and is. The multiplication copies the level into the three low bytes.
    const uint32_t level = most > threshold ? 255u : most > 0 ? 96u : 0u;
    picture.pixels[i] = 0xFF000000u | level * 0x010101u;
  }
  f.changed = f.differing > 0;
}

// One frame of both versions, its difference picture written.
CompareFrame compare_frame(int32_t number, const std::string& a, const std::string& b, const CompareRequest& r,
                           const ImageStore& images) {
  CompareFrame f;
  f.number = number;
  f.file_a = a;
  f.file_b = b;
  // Both names are never empty together, since matched takes its numbers from maps that hold only
  // real files.
  if (a.empty() || b.empty()) {
    f.problem = a.empty() ? "only in the second version" : "only in the first version";
    f.changed = f.missing = true;
    return f;
  }
  Problem problem;
  const auto first = images.read(a, ChannelOrder::rgba(), {}, nullptr, problem);
  // The second file is read only after the first succeeded, so problem still tells of the first
  // failure.
  const auto second = first ? images.read(b, ChannelOrder::rgba(), {}, nullptr, problem) : std::nullopt;
  if (!first || !second) f.problem = problem.text();
  else if (first->width != second->width || first->height != second->height) f.problem = "the sizes differ";
  if (!f.problem.empty()) {
    // An unreadable frame or a size mismatch counts as changed but not as missing, so --fail-on
    // changed catches it.
    f.changed = true;
    return f;
  }
  Image picture;
  difference(*first, *second, r.threshold, f, picture);
  char name[64];
  std::snprintf(name, sizeof name, "difference.%05d.png", number);
  f.difference = name;
  if (const Problem e = images.write_grey((fs::path(r.out) / name).string(), picture)) f.problem = e.text();
  f.thumbnail = images.thumbnail(picture, ChannelOrder::rgba(), 160);
  return f;
}

// The frames of both versions, in order, within the range when one is given.
std::vector<std::pair<int32_t, std::pair<std::string, std::string>>> matched(const std::map<int32_t, std::string>& a,
                                                                             const std::map<int32_t, std::string>& b) {
  // A number found in one map only keeps an empty name on the other side, which compare_frame
  // reports as missing.
  std::map<int32_t, std::pair<std::string, std::string>> both;
  for (const auto& [n, file] : a) both[n].first = file;
  for (const auto& [n, file] : b) both[n].second = file;
  return {both.begin(), both.end()};
}

Problem write_results(const std::vector<CompareFrame>& frames, const CompareRequest& r) {
  const CompareHeading heading{r.a, r.b, r.threshold};
  const fs::path out(r.out);
  // File names need not be valid UTF-8; the replace handler substitutes bad bytes where dump would
  // otherwise throw. The first failed write returns and leaves the later files unwritten.
  if (Problem e = write_file_atomically(
          (out / "compare.json").string(),
          compare_json(frames, heading).dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n"))
    return e;
  if (Problem e = write_file_atomically((out / "compare.csv").string(), compare_csv(frames))) return e;
  if (!r.report) return {};
  return write_file_atomically((out / "compare.html").string(), compare_html(frames, heading));
}

}  // namespace

int run_compare(const CompareRequest& r, const ImageStore& images, Reporter& reporter) {
  auto stop = [&reporter](int status, const std::string& message) {
    reporter.tell(Reporter::Level::kStop, {"", message});
    return status;
  };
  // Two 8-bit channels differ by at most 255, so a threshold of 255 could never flag anything.
  if (r.threshold < 0 || r.threshold > 254) return stop(kExitUsage, "--threshold is 0 to 254");
  FolderScope scope;
  scope.top_layer_only = true;
  scope.gaps_kept = true;  // a frame dropped from a version is a difference to report
  if (!r.frames.empty()) {
    const auto range = parse_frame_range(r.frames);
    if (!range) return stop(kExitUsage, "--frames " + r.frames + " is not a range such as 1001-1010");
    scope.frames = *range;
  }
  // Difference pictures inside a version would be read as its frames next time.
  for (const std::string& version : {r.a, r.b})
    if (const std::string why = out_folder_problem(r.out, version); !why.empty()) return stop(kExitUsage, why);
  // Both versions are opened before the output folder is created, so an input that fails to open
  // leaves no new folder behind.
  const ProjectFolder a = open_project_folder(r.a, ChannelOrder::rgba(), images, {}, scope);
  if (a.error) return stop(kExitUsage, a.error.text());
  const ProjectFolder b = open_project_folder(r.b, ChannelOrder::rgba(), images, {}, scope);
  if (b.error) return stop(kExitUsage, b.error.text());
  std::error_code ec;
  fs::create_directories(r.out, ec);
  if (ec) return stop(kExitWrite, "cannot create the output folder " + r.out + ": " + ec.message());
  std::vector<CompareFrame> frames;
  for (const auto& [number, files] : matched(frames_of(a), frames_of(b)))
    frames.push_back(compare_frame(number, files.first, files.second, r, images));
  // Results are written before the verdict, so they are there to look at even when --fail-on ends
  // the run.
  if (const Problem e = write_results(frames, r)) return stop(kExitWrite, e.text());
  reporter.tell(Reporter::Level::kInfo, {"", compare_line(frames)});
  if (r.report)
    reporter.tell(Reporter::Level::kInfo, {"", "the comparison is in " + (fs::path(r.out) / "compare.html").string()});
  const bool changed = std::any_of(frames.begin(), frames.end(), [](const CompareFrame& f) { return f.changed; });
  const bool missing = std::any_of(frames.begin(), frames.end(), [](const CompareFrame& f) { return f.missing; });
  // Missing frames are marked changed as well, so this test also stops on them; the next one
  // matters when only --fail-on missing was asked for.
  if (changed && r.fail_on_changed)
    return stop(kExitFlagged, "frames changed between the versions (--fail-on changed)");
  if (missing && r.fail_on_missing) return stop(kExitFlagged, "frames are in one version only (--fail-on missing)");
  return kExitSuccess;
}

}  // namespace hostsim
