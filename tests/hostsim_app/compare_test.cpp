// hostsim compare on two versions made here: the frames that changed, by
// how much, the difference pictures, and the exit status it gates on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "hostsim/app/image_files.h"
#include "hostsim/cli/terminal_reporter.h"
#include "hostsim/engine/compare.h"
#include "hostsim/engine/run_config.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const hostsim::ChannelOrder kRgba = hostsim::ChannelOrder::rgba();

// Frames 1 to 5 of a grey ramp; in the second version frame 3 has a block of
// 6 x 4 pixels brighter by delta, and frame 6 exists in it alone.
void make_versions(const fs::path& a, const fs::path& b, int delta) {
  fs::create_directories(a);
  fs::create_directories(b);
  // Files are named matte.1001.png to matte.1006.png, so n = 3 is the frame the tests look up as
  // 1003 and n = 6 is the lone 1006.
  for (int n = 1; n <= 6; ++n) {
    hostsim::Image image = hostsim::make_image(32, 16);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      // The ramp runs from 0 to 199, so adding the delta of 20 used by both tests gives at most
      // 219 and never wraps a byte.
      const auto g = static_cast<uint8_t>((i * 3) % 200);
      image.pixels[i] = hostsim::host_pixel(kRgba, g, g, g, 255);
    }
    const std::string name = "matte." + std::to_string(1000 + n) + ".png";
    if (n <= 5) {
      // A failed ASSERT in a helper returns from the helper alone; the test that called it goes
      // on, with the failure recorded.
      ASSERT_FALSE(hostsim::write_rgba_file((a / name).string(), image, kRgba));
    }
    // The block is brightened after version a was written and before b is, so only b gets it. It
    // covers x 10 to 15 and y 4 to 7, which makes 24 pixels.
    if (n == 3)
      for (int y = 4; y < 8; ++y)
        for (int x = 10; x < 16; ++x) {
          // The pixel is grey, so its first channel stands for all three colours.
          const auto g =
              static_cast<uint8_t>(hostsim::rgba_of(image.pixels[static_cast<size_t>(y * 32 + x)], kRgba)[0] + delta);
          image.pixels[static_cast<size_t>(y * 32 + x)] = hostsim::host_pixel(kRgba, g, g, g, 255);
        }
    ASSERT_FALSE(hostsim::write_rgba_file((b / name).string(), image, kRgba));
  }
}

TEST(Compare, FindsTheChangedFrameAndGatesOnIt) {
  TempDir dir;
  make_versions(dir.path / "v003", dir.path / "v004", 20);
  hostsim::TerminalReporter reporter;
  struct Case {
    const char* name;
    int threshold;
    std::string frames;
    bool fail_on;
    int status;
    std::vector<int> changed;
    // Only pixels that differ by more than the threshold count: the block's difference of 20 gives
    // 24 pixels at threshold 0 and none at threshold 20.
    uint64_t differing;  // in frame 1003
  };
  // A frame found in one version only counts as changed whatever the threshold, so the third case
  // is still flagged by 1006. The last case passes because its range ends at 1005 and 1003 is
  // within the threshold.
  const Case cases[] = {
      {"every frame", 0, "", false, 0, {1003, 1006}, 24},
      {"gated", 0, "", true, hostsim::kExitFlagged, {1003, 1006}, 24},
      {"a threshold above the change", 20, "", true, hostsim::kExitFlagged, {1006}, 0},
      {"the range without the lone frame, above the change", 20, "1001-1005", true, 0, {}, 0},
  };
  for (const Case& c : cases) {
    hostsim::CompareRequest r;
    r.a = (dir.path / "v003").string();
    r.b = (dir.path / "v004").string();
    // Each case has an output folder named after it; the picture check after the loop reads the
    // one of "every frame".
    r.out = (dir.path / "out" / c.name).string();
    r.threshold = c.threshold;
    r.frames = c.frames;
    r.report = true;
    r.fail_on_changed = c.fail_on;
    EXPECT_EQ(hostsim::run_compare(r, hostsim::image_file_formats(), reporter), c.status) << c.name;
    // The record is read for flagged runs too: the gate changes the exit status, not what is
    // written.
    const auto json = nlohmann::json::parse(std::ifstream(fs::path(r.out) / "compare.json"));
    std::vector<int> changed;
    for (const auto& f : json["frames"]) {
      if (f["changed"]) changed.push_back(f["number"]);
      if (f["number"] == 1003) {
        EXPECT_EQ(f["differing"], c.differing) << c.name;
        // The largest difference stays 20 even when the threshold leaves no pixel counted.
        EXPECT_EQ(f["max_difference"], 20) << c.name;
      }
    }
    EXPECT_EQ(changed, c.changed) << c.name;
    EXPECT_TRUE(fs::exists(fs::path(r.out) / "compare.html")) << c.name;
  }
  // The difference picture is white where the block changed, black elsewhere.
  hostsim::Problem error;
  const auto picture =
      hostsim::read_image_file((dir.path / "out" / "every frame" / "difference.01003.png").string(), kRgba, error);
  ASSERT_TRUE(picture) << error.text();
  size_t white = 0, black = 0;
  for (const uint32_t p : picture->pixels) {
    const auto g = hostsim::rgba_of(p, kRgba)[0];
    // Each comparison adds 0 or 1. The two totals checked below add up to the whole picture, so a
    // pixel of any grey in between fails the test.
    white += g == 255;
    black += g == 0;
  }
  EXPECT_EQ(white, 24u);
  EXPECT_EQ(black, picture->pixels.size() - 24);
}

// A frame dropped from the middle of a version is reported as missing, and
// gates the run when --fail-on names it; an output folder inside a version
// is refused before anything is written.
TEST(Compare, ADroppedFrameIsMissingAndTheOutputStaysOutsideTheVersions) {
  TempDir dir;
  make_versions(dir.path / "a", dir.path / "b", 20);
  // Now 1004 is only in a and 1006 only in b, one gap on each side.
  fs::remove(dir.path / "b" / "matte.1004.png");
  hostsim::TerminalReporter reporter;
  struct Case {
    const char* name;
    std::string out, frames;
    bool fail_on_missing;
    int status;
  };
  const Case cases[] = {
      {"every frame", "out/all", "", false, 0},
      {"the range round the gap", "out/range", "1003-1005", false, 0},
      {"gated on missing", "out/gated", "", true, hostsim::kExitFlagged},
      {"inside the first version", "a/diff", "", false, hostsim::kExitUsage},
      {"the second version itself", "b", "", false, hostsim::kExitUsage},
  };
  for (const Case& c : cases) {
    hostsim::CompareRequest r;
    r.a = (dir.path / "a").string();
    r.b = (dir.path / "b").string();
    r.out = (dir.path / c.out).string();
    r.frames = c.frames;
    r.fail_on_missing = c.fail_on_missing;
    // The status decides which checks follow, so a wrong one ends the test here.
    ASSERT_EQ(hostsim::run_compare(r, hostsim::image_file_formats(), reporter), c.status) << c.name;
    if (c.status == hostsim::kExitUsage) {
      EXPECT_FALSE(fs::exists(fs::path(r.out) / "compare.json")) << c.name;
      continue;
    }
    const auto json = nlohmann::json::parse(std::ifstream(fs::path(r.out) / "compare.json"));
    std::vector<int> missing;
    for (const auto& f : json["frames"])
      if (f["missing"]) missing.push_back(f["number"]);
    // Missing means absent from either version: a run over all frames lists 1004 and 1006, while
    // 1003-1005 leaves 1006 out.
    const std::vector<int> want = c.frames.empty() ? std::vector<int>{1004, 1006} : std::vector<int>{1004};
    EXPECT_EQ(missing, want) << c.name;
  }
  // The refused run must not even leave an empty folder behind, which the look for compare.json in
  // the loop would not notice.
  EXPECT_FALSE(fs::exists(dir.path / "a" / "diff"));
}

}  // namespace
