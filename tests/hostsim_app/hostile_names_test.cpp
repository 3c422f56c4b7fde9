// Frame names a file system allows, hostile or careless, through hostsim
// matte: each kept byte for byte wherever it appears (a view's name, the
// report's files, the session it leaves), or changed only as the file
// request needs and said so; the session left beside the views replays to
// the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "hostsim/app/image_files.h"
#include "hostsim/base/cp1252.h"
#include "hostsim/engine/compare.h"
#include "hostsim/engine/matte.h"
#include "hostsim/engine/runner.h"
#include "hostsim/report/junit_file.h"
#include "hostsim/sim/sample_image.h"
#include "support/csv_table.h"
#include "support/temp_dir.h"
#include "support/told.h"

namespace fs = std::filesystem;

namespace {

const hostsim::ChannelOrder kRgba = hostsim::ChannelOrder::rgba();

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Two frames of a soft disc named prefix + 1001, 1002 + ".png".
void make_shot(const fs::path& folder, const std::string& prefix) {
  fs::create_directories(folder);
  for (int n = 1001; n <= 1002; ++n) {
    hostsim::Image image = hostsim::make_image(24, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) {
        const int d = (x - 12) * (x - 12) + (y - 8) * (y - 8);
        image.pixels[static_cast<size_t>(y * 24 + x)] = hostsim::host_pixel(kRgba, 200, 100, 50,
                                                                            static_cast<uint8_t>(d < 30   ? 255
                                                                                                 : d < 60 ? 128
                                                                                                          : 0));
      }
    ASSERT_FALSE(hostsim::write_rgba_file((folder / (prefix + std::to_string(n) + ".png")).string(), image, kRgba));
  }
}

// Where XML 1.0 has no character for what the file holds: a byte that is
// no UTF-8, a control byte but tab and line breaks, U+FFFE or U+FFFF.
std::string xml_fault(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return "control byte at " + std::to_string(i);
    if (b == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        static_cast<unsigned char>(text[i + 2]) >= 0xBE)
      return "U+FFFE or U+FFFF at " + std::to_string(i);
    if (b < 0x80) continue;
    const size_t more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : 0;
    if (b > 0xF4 || more == 0 || i + more >= text.size()) return "no UTF-8 at " + std::to_string(i);
    for (size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return "no UTF-8 at " + std::to_string(i);
    i += more;
  }
  return {};
}

// The views a folder holds, by name, with their bytes.
std::map<std::string, std::string> views_in(const fs::path& folder) {
  std::map<std::string, std::string> views;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().extension() == ".png") views[entry.path().filename().string()] = file_text(entry.path());
  return views;
}

TEST(HostileNames, EachNameIsKeptOrChangedOnlyAsTheFileRequestNeedsAndTheSessionReplays) {
  struct Case {
    const char* what;
    std::string prefix;  // the frames' name before their number
    std::string views;   // the views' name before theirs
    bool told;           // the run says the name was changed
  };
  const Case cases[] = {
      {"line breaks that would be session steps", "a\nslide start 100\nsnapshot view v.",
       "a_slide start 100_snapshot view v.", true},
      {"a hash", "shot#12_comp.", "shot#12_comp.", false},
      {"a hash at the start", "#b.", "#b.", false},
      {"a bar", "a|b.", "a_b.", true},
      {"a backslash", "a\\b.", "a_b.", true},
      {"a return", "cr\r.", "cr_.", true},
      {"a spreadsheet formula", "=HYPERLINK(\"x\";\"y\")+1,2.", "=HYPERLINK(\"x\";\"y\")+1,2.", false},
      {"a dash first", "-rf .", "-rf .", false},
      {"control bytes and U+FFFE", "c\x01t\x1f\xEF\xBF\xBE.", "c\x01t\x1f\xEF\xBF\xBE.", false},
      {"bytes that are no UTF-8", "latin\xE9\xFF.", "latin\xE9\xFF.", false},
      {"markup", "<b onmouseover=\"x\">&amp;'.", "<b onmouseover=\"x\">&amp;'.", false},
      {"a scheme", "javascript:alert(1)?#.", "javascript:alert(1)?#.", false},
      {"shell words", "$(touch p) `id` 'q'.", "$(touch p) `id` 'q'.", false},
      {"a quote first", "\"quoted\" name.", "\"quoted\" name.", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path shot = dir.path / "shot";
    make_shot(shot, c.prefix);
    hostsim::MatteRequest r;
    r.input = shot.string();
    r.low = 10;
    r.high = 200;
    r.run.plugin = MATTELENS_PLUGIN;
    r.run.report = true;
    r.run.junit = hostsim::report_junit;
    r.run.out = (dir.path / "out").string();
    Told told;
    ASSERT_EQ(hostsim::run_matte(r, hostsim::image_file_formats(), told), 0) << c.what << ": " << told.all();
    const fs::path out(r.run.out);
    const auto views = views_in(out);
    const std::vector<std::string> want = {c.views + "01001.png", c.views + "01002.png"};
    ASSERT_EQ(views.size(), 2u) << c.what;
    for (const std::string& name : want) EXPECT_TRUE(views.count(name)) << c.what << ": no view " << name;
    EXPECT_EQ(told.says("cannot carry"), c.told) << c.what << ": " << told.all();

    // The report's files: the CSV read by its header, the JUnit file XML,
    // the page's text escaped.
    const auto json = nlohmann::json::parse(file_text(out / "report.json"));
    const auto rows = csv_rows(file_text(out / "report.csv"));
    ASSERT_EQ(rows.size(), 2u) << c.what;
    for (size_t i = 0; i < rows.size(); ++i) {
      // Readers of JSON and CSV get Unicode: a name that is no UTF-8 is
      // decoded as Windows-1252, as the plug-in's texts are.
      const std::string file = json["frames"][i]["file"];
      EXPECT_EQ(file, hostsim::utf8_name(want[i])) << c.what;
      const bool formula = std::string("=+-@\t\r").find(file[0]) != std::string::npos;
      EXPECT_EQ(rows[i].at("file"), (formula ? "'" : "") + file) << c.what;
    }
    EXPECT_EQ(xml_fault(file_text(out / "report.junit.xml")), "") << c.what;
    const std::string page = file_text(out / "report.html");
    EXPECT_EQ(page.find("<b onmouseover"), std::string::npos) << c.what;
    EXPECT_EQ(page.find("href=\"javascript:"), std::string::npos) << c.what;

    // The session it leaves replays to the same views, byte for byte.
    hostsim::RunConfig replay;
    replay.plugin = MATTELENS_PLUGIN;
    replay.project = shot.string();
    replay.session = (out / "matte.session").string();
    replay.out = (dir.path / "replay").string();
    replay.strict = true;
    ASSERT_EQ(hostsim::run_program(replay, hostsim::image_file_formats(), hostsim::SettingsFormat{}, told), 0)
        << c.what << ": " << told.all();
    EXPECT_EQ(views_in(replay.out), views) << c.what;

    // The frames against their views in compare: its files hold the names as data too.
    hostsim::CompareRequest versions;
    versions.a = shot.string();
    versions.b = out.string();
    versions.out = (dir.path / "compare").string();
    versions.report = true;
    ASSERT_EQ(hostsim::run_compare(versions, hostsim::image_file_formats(), told), 0) << c.what << ": " << told.all();
    const auto compared = nlohmann::json::parse(file_text(dir.path / "compare" / "compare.json"));
    ASSERT_EQ(compared["frames"].size(), 2u) << c.what;
    EXPECT_EQ(compared["frames"][0]["file_a"], hostsim::utf8_name((shot / (c.prefix + "1001.png")).string())) << c.what;
    EXPECT_EQ(csv_rows(file_text(dir.path / "compare" / "compare.csv")).size(), 2u) << c.what;
    EXPECT_EQ(file_text(dir.path / "compare" / "compare.html").find("<b onmouseover"), std::string::npos) << c.what;
  }
}

}  // namespace
