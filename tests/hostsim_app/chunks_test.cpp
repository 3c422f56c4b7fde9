// A range run in chunks and merged gives what one run gives: the same files
// and the same report, flags at the chunks' borders included; and a merge
// with frames missing names them and writes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "hostsim/app/image_files.h"
#include "hostsim/cli/matte_options.h"
#include "hostsim/engine/matte.h"
#include "hostsim/engine/report_merge.h"
#include "hostsim/engine/run_config.h"
#include "hostsim/report/report_shard.h"
#include "hostsim/sim/sample_image.h"
#include "support/temp_dir.h"
#include "support/told.h"

namespace fs = std::filesystem;

namespace {

// Both ends of a chunk are inclusive and its index counts from 0, so index k starts at first + k *
// size and ends at last at the latest. 1001-1200 by 30 puts index 6 at 1001 + 180 = 1181, with
// only 20 frames left. An index outside the range gives nullopt, not an empty pair.
TEST(Chunks, SplitARangeWithTheLastOneShort) {
  struct Case {
    int32_t first, last, size, index;
    std::optional<std::pair<int32_t, int32_t>> want;
  };
  // The last row reaches the largest int32_t: index 1 starts at 2147483630, and a full 30 frames
  // would end at 2147483659, which int32_t can't hold. The end has to be limited to last without
  // overflowing on the way.
  const Case cases[] = {
      {1001, 1200, 30, 0, std::pair{1001, 1030}},
      {1001, 1200, 30, 6, std::pair{1181, 1200}},
      {1001, 1200, 30, 7, std::nullopt},
      {1001, 1200, 30, -1, std::nullopt},
      {1, 5, 10, 0, std::pair{1, 5}},
      {-3, -1, 2, 1, std::pair{-1, -1}},
      {2147483600, 2147483647, 30, 1, std::pair{2147483630, 2147483647}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hostsim::chunk_frames(c.first, c.last, c.size, c.index), c.want)
        << c.first << "-" << c.last << " #" << c.index;
  // 200 frames are six full chunks and 20 frames more, so the count rounds up to 7, matching index
  // 6 being the last one accepted above.
  EXPECT_EQ(hostsim::chunk_count(1001, 1200, 30), 7);
}

// Every option of matte reaches the chunks of its Slurm job as it was
// given, or is named as one a chunk does not get.
TEST(Chunks, EveryOptionOfMatteReachesTheChunksOrIsNamedAsOneThatMustNot) {
  // A value for each option, by its name: an option new to matte needs one here.
  const std::map<std::string, std::vector<std::string>> given = {
      {"FRAMES_OR_PROJECT", {"shot"}},
      {"--frames", {"1001-1040"}},
      {"--low", {"10"}},
      {"--high", {"200"}},
      {"--invert", {}},
      {"--opaque", {}},
      {"--report", {}},
      {"--fail-on", {"hole"}},
      {"--numbering", {"absolute"}},
      {"--chunk", {"10"}},
      {"--chunk-index", {"1"}},
      {"--emit", {"slurm", "job"}},
      {"--plugin", {"p.so"}},
      {"--out", {"o"}},
      {"--image-mode", {"tga"}},
      {"--channel-order", {"bgra"}},
      {"--transcript", {"t.jsonl"}},
      {"--alpha-channel", {"mask"}},
      {"--read-timeout", {"30"}},
      {"--jobs", {"3"}},
  };
  CLI::App app;
  CLI::App* matte = app.add_subcommand("matte");
  hostsim::MatteRequest r;
  hostsim::add_matte_options(*matte, r);
  // The first word stands for the program's name, which CLI11 skips when it parses argv.
  std::vector<std::string> words = {"hostsim", "matte"};
  // An option with a long name goes by that, with its dashes; a positional has none and goes by
  // its plain name. The keys of the map above are written the same way.
  auto name_of = [](const CLI::Option* o) {
    return o->get_lnames().empty() ? o->get_name() : "--" + o->get_lnames().front();
  };
  for (const CLI::Option* o : matte->get_options()) {
    const std::string name = name_of(o);
    // CLI11 adds --help to a subcommand by itself, and parsing it would throw instead of filling
    // the request.
    if (name == "--help") continue;
    ASSERT_TRUE(given.count(name)) << name << " is new: give it a value here, and pass it on or name it";
    // A positional is given by its value alone, so its name stays off the command line.
    if (name.rfind("--", 0) == 0) words.push_back(name);
    words.insert(words.end(), given.at(name).begin(), given.at(name).end());
  }
  // These pointers lead into the strings of words, so words must not grow or change from here
  // until the parse is done.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  ASSERT_NO_THROW(app.parse(static_cast<int>(argv.size()), argv.data()));
  const auto kept_back = hostsim::options_not_for_chunks();
  for (const auto& [name, values] : given) {
    const bool not_for_chunks = std::any_of(kept_back.begin(), kept_back.end(),
                                            [&](const hostsim::OptionNotForChunks& o) { return name == o.name; });
    // The name and its values must stand side by side and in order in chunk_options: --emit counts
    // as passed only as --emit, slurm, job. The positional is looked for under its name too, so it
    // has to be among those kept back unless that very word is passed.
    std::vector<std::string> passed = {name};
    passed.insert(passed.end(), values.begin(), values.end());
    const bool found = std::search(r.chunk_options.begin(), r.chunk_options.end(), passed.begin(), passed.end()) !=
                       r.chunk_options.end();
    // This fails both ways: for an option neither passed nor named, and for one that is named and
    // passed all the same.
    EXPECT_EQ(found, !not_for_chunks) << name
                                      << (not_for_chunks ? " reaches the chunks" : " does not reach the chunks");
  }
}

// With both ends counted these are 40 frames, so the chunks are 1001-1010, 1011-1020, 1021-1030
// and 1031-1040, with indices 0 to 3. The shard folders and messages expected below depend on
// these numbers.
constexpr int32_t kFirst = 1001, kLast = 1040, kChunk = 10;

// 40 frames with a hole in the last frame of the first chunk and the first
// of the third, and a flicker in the last of the third: each is only seen
// with the frame beside it, in the next or the last chunk.
class ChunkedRange : public ::testing::Test {
 protected:
  // Runs once for all tests of the fixture, which then share its output. A test that changes
  // shards must copy them first, or the others would read the changed ones.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    fs::create_directories(shot());
    for (int32_t n = kFirst; n <= kLast; ++n) {
      const hostsim::Problem p = hostsim::write_rgba_file(
          (shot() / ("shot." + std::to_string(n) + ".png")).string(),
          hostsim::sample_figure(64, 48, hostsim::ChannelOrder::rgba(), n, {n == 1010 || n == 1021, n == 1030}),
          hostsim::ChannelOrder::rgba());
      ASSERT_FALSE(p) << p.text();
    }
    // Each range once in one run and once in four chunks, plain and inverted.
    for (const bool invert : {false, true}) {
      Told told;
      const std::string suffix = invert ? "-inverted" : "";
      hostsim::MatteRequest one = request(dir_->path / ("one" + suffix));
      one.invert = invert;
      one.run.report = true;
      ASSERT_EQ(hostsim::run_matte(one, hostsim::image_file_formats(), told), 0) << told.all();
      // The four chunks write into one output folder, each leaving its shard in a folder of its
      // own under chunks, named by its frames. That chunks folder is what the tests hand to the
      // merge.
      for (int32_t k = 0; k < 4; ++k) {
        hostsim::MatteRequest chunk = request(dir_->path / ("chunked" + suffix));
        chunk.invert = invert;
        chunk.chunk = kChunk;
        chunk.chunk_index = k;
        ASSERT_EQ(hostsim::run_matte(chunk, hostsim::image_file_formats(), told), 0) << told.all();
      }
    }
  }
  static void TearDownTestSuite() { delete dir_; }

  static fs::path shot() { return dir_->path / "shot"; }
  // Names the whole range even for a chunk; chunk and chunk_index then pick the part. No command
  // line is parsed here, so frames_given is set by hand.
  static hostsim::MatteRequest request(const fs::path& out) {
    hostsim::MatteRequest r;
    r.input = shot().string();
    r.frames = std::to_string(kFirst) + "-" + std::to_string(kLast);
    r.frames_given = true;
    r.low = 10;
    r.run.plugin = MATTELENS_PLUGIN;
    r.run.out = out.string();
    return r;
  }
  // The report's frames without what names a run's own session.
  static nlohmann::json frames_of(const fs::path& report) {
    // Parsing throws on a missing or empty file, so a report that was never written fails the test
    // here.
    nlohmann::json j = nlohmann::json::parse(std::ifstream(report));
    for (nlohmann::json& f : j["frames"])
      for (const char* own : {"line", "step", "calls"}) f.erase(own);
    return j["frames"];
  }
  static int merge(const std::vector<std::string>& shards, const fs::path& out, Told& told) {
    hostsim::MergeRequest m;
    m.shards = shards;
    m.out = out.string();
    // The merge is told the full range whichever shards it gets, so it can tell which frames are
    // absent.
    m.frames = std::to_string(kFirst) + "-" + std::to_string(kLast);
    return hostsim::merge_reports(m, told);
  }
  static TempDir* dir_;
};
TempDir* ChunkedRange::dir_ = nullptr;

TEST_F(ChunkedRange, MergedReportAndFilesAreThoseOfOneRun) {
  for (const std::string suffix : {"", "-inverted"}) {
    const fs::path one_run = dir_->path / ("one" + suffix), chunked = dir_->path / ("chunked" + suffix);
    Told told;
    ASSERT_EQ(merge({(chunked / "chunks").string()}, chunked, told), 0) << told.all();
    const nlohmann::json one = frames_of(one_run / "report.json");
    const nlohmann::json merged = frames_of(chunked / "report.json");
    ASSERT_EQ(merged.size(), 40u) << suffix;
    for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(merged[i], one[i]) << suffix << " frame " << one[i]["number"];
    // The flags the borders hide from a chunk alone are there.
    auto flagged = [&](size_t i, const char* flag) { return merged[i][flag].get<bool>(); };
    // Index i is frame 1001 + i, so 9, 20 and 29 are frames 1010, 1021 and 1030, the ones the
    // fixture drew with a hole or a flicker.
    EXPECT_TRUE(flagged(9, "hole") && flagged(20, "hole") && flagged(29, "flicker")) << suffix;
    for (int32_t n = kFirst; n <= kLast; ++n) {
      char file[32];
      // Output names pad the number to five digits, shot.01001.png, unlike the inputs,
      // shot.1001.png.
      std::snprintf(file, sizeof file, "shot.%05d.png", n);
      std::ifstream a(one_run / file, std::ios::binary), b(chunked / file, std::ios::binary);
      // Two files that failed to open would both read as empty and compare equal, so opening is
      // checked first.
      ASSERT_TRUE(a && b) << file;
      // With an end given for both streams, std::equal also fails when one file is merely longer.
      EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {}))
          << suffix << " " << file;
    }
  }
}

TEST_F(ChunkedRange, AMergeWithAChunkMissingNamesItsFramesAndWritesNothing) {
  Told told;
  const fs::path chunks = dir_->path / "chunked" / "chunks";
  const std::vector<std::string> without_the_third = {(chunks / "1001-1010").string(), (chunks / "1011-1020").string(),
                                                      (chunks / "1031-1040").string()};
  const fs::path out = dir_->path / "partial";
  EXPECT_EQ(merge(without_the_third, out, told), hostsim::kExitIncomplete);
  // Chunks count from 0 here as well: 1001 + 2 * 10 = 1021 makes the third chunk number 2.
  EXPECT_TRUE(told.says("frames 1021-1030 (chunk 2): no shard holds them")) << told.all();
  EXPECT_FALSE(fs::exists(out / "report.json"));
}

TEST_F(ChunkedRange, AMergeRefusesShardsThatDisagreeOnAFrame) {
  // The second chunk's copy, its frame 1010 (read beside it) made another.
  const fs::path copy = dir_->path / "tampered";
  fs::create_directories(copy);
  fs::copy(dir_->path / "chunked" / "chunks", copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const fs::path shard = copy / "1011-1020" / "shard.json";
  nlohmann::json j = nlohmann::json::parse(std::ifstream(shard));
  // The second chunk's shard begins with the frame before its own range, so frame 1010 is held by
  // two shards and the merge can compare them.
  ASSERT_EQ(j["frames"][0]["number"], 1010);
  j["frames"][0]["coverage"] = 1.5;
  // The temporary stream closes at the end of this statement, so the shard is fully on disk before
  // the merge reads it.
  std::ofstream(shard) << j.dump();
  Told told;
  EXPECT_EQ(merge({copy.string()}, dir_->path / "refused", told), hostsim::kExitIncomplete);
  EXPECT_TRUE(told.says("frame 1010 differs between")) << told.all();
}

TEST_F(ChunkedRange, AShardEditedByHandPutsNoMarkupIntoTheMergedPage) {
  const fs::path copy = dir_->path / "edited";
  fs::create_directories(copy);
  fs::copy(dir_->path / "chunked" / "chunks", copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // Every shard gets the same edit: border frames are held by two shards, and copies that differed
  // would make the merge refuse before it wrote a page.
  for (const auto& chunk : fs::directory_iterator(copy)) {
    const fs::path shard = chunk.path() / "shard.json";
    nlohmann::json j = nlohmann::json::parse(std::ifstream(shard));
    for (auto& f : j["frames"]) {
      f["thumbnail"] = "x\" onerror=\"alert(1)";
      f["file"] = "\"><script>alert(2)</script>javascript:alert(3).png";
    }
    std::ofstream(shard) << j.dump();
  }
  const fs::path out = dir_->path / "edited-out";
  Told told;
  ASSERT_EQ(merge({copy.string()}, out, told), 0) << told.all();
  std::ifstream in(out / "report.html");
  const std::string page{std::istreambuf_iterator<char>(in), {}};
  for (const char* markup : {"onerror", "<script", "href=\"javascript:", "src=\"x"})
    EXPECT_EQ(page.find(markup), std::string::npos) << markup;
  // Shows that the name did reach the page in escaped form; without this, a page that left names
  // out would pass the checks above.
  EXPECT_NE(page.find("&lt;script&gt;"), std::string::npos);  // the name shown as text
}

TEST_F(ChunkedRange, RefusesChunkOptionsThatCannotWork) {
  struct Case {
    const char* name;
    std::function<void(hostsim::MatteRequest&)> change;
    const char* says;
  };
  // Each change spoils a request that is otherwise complete. For the chunk past the last, index 4
  // would start at 1041, beyond 1040.
  const Case cases[] = {
      {"a chunk size alone", [](hostsim::MatteRequest& r) { r.chunk = 10; }, "needs either --emit slurm DIR"},
      {"numbered from 0", [](hostsim::MatteRequest& r) { r.chunk = 10, r.chunk_index = 0, r.absolute = false; },
       "--numbering relative"},
      {"a chunk past the last", [](hostsim::MatteRequest& r) { r.chunk = 10, r.chunk_index = 4; }, "they are 0 to 3"},
      {"a chunk without its range",
       [](hostsim::MatteRequest& r) { r.chunk = 10, r.chunk_index = 0, r.frames_given = false, r.frames.clear(); },
       "--chunk-index needs --frames"},
      {"a gate on a chunk", [](hostsim::MatteRequest& r) { r.chunk = 10, r.chunk_index = 0, r.run.fail_on = {"hole"}; },
       "give it to hostsim report merge"},
      {"one transcript for many runs",
       [](hostsim::MatteRequest& r) { r.chunk = 10, r.chunk_index = 0, r.run.transcript = "t.jsonl"; },
       "--transcript names one file"},
  };
  for (const Case& c : cases) {
    hostsim::MatteRequest r = request(dir_->path / "refused" / c.name);
    c.change(r);
    Told told;
    EXPECT_EQ(hostsim::run_matte(r, hostsim::image_file_formats(), told), hostsim::kExitUsage) << c.name;
    // The message is checked besides the exit code, so a request refused for some other reason
    // doesn't pass.
    EXPECT_TRUE(told.says(c.says)) << c.name << ": " << told.all();
  }
}

}  // namespace
