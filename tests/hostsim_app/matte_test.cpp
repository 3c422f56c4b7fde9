// hostsim matte and hostsim run end to end through the built plug-in
// library: the saved files' pixels, and the transcript's records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <tinyxml2.h>
#include <nlohmann/json.hpp>

#include "hostsim/app/image_files.h"
#include "hostsim/cli/terminal_reporter.h"
#include "hostsim/engine/matte.h"
#include "hostsim/report/junit_file.h"
#include "hostsim/report/report_checks.h"
#include "hostsim/sim/sample_image.h"
#include "support/csv_table.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Files are written, read back and unpacked in this one order, so index 3 of an unpacked pixel is
// its alpha in all the checks below.
const hostsim::ChannelOrder kRgba = hostsim::ChannelOrder::rgba();

// What the runs tell goes to standard error, as the program's does.
hostsim::Reporter& terminal() {
  // Built on the first call and kept until the program ends, so the reference handed to each run
  // stays valid and the tests share one reporter.
  static hostsim::TerminalReporter reporter;
  return reporter;
}

// The grey level alpha a shows as: black below low, white above high, between
// them 255 / (high - low) times (a - low) in double, truncated.
unsigned expected_level(unsigned a, int low, int high, bool invert) {
  // Inversion comes before the clips, so low and high apply to the inverted alpha. With clips 50
  // and 100, an alpha of 180 becomes 75, and 255 / 50 times 25 is 127.5, which is cut to 127.
  if (invert) a = 255 - a;
  // Both comparisons are strict: an alpha equal to low goes on to the formula and gives 0 there.
  // Low must not be negative, since the cast would turn it into a huge number and make everything
  // black.
  if (a < static_cast<unsigned>(low)) return 0;
  if (a > static_cast<unsigned>(high)) return 255;
  // High must be above low here, or the division has no usable result. The cases that call this
  // keep to that, and crossed or equal clips are tested apart, as refusals.
  const double q = 255.0 / static_cast<double>(high - low);
  return static_cast<unsigned>(q * static_cast<double>(static_cast<int>(a) - low));
}

// Frames whose alpha runs through every value, so that every level is checked.
void make_frames(const fs::path& folder, int first, int count) {
  fs::create_directories(folder);
  for (int n = first; n < first + count; ++n) {
    // 64 by 8 is 512 pixels, so the alpha passes through all 256 values twice. Adding the frame
    // number shifts the ramp by one per frame: pixel 0 has alpha 233 in frame 1001 and 234 in
    // frame 1002, so a picture saved from the wrong frame does not match.
    hostsim::Image image = hostsim::make_image(64, 8);
    for (size_t i = 0; i < image.pixels.size(); ++i)
      image.pixels[i] =
          hostsim::host_pixel(kRgba, 10, 20, 30, static_cast<uint8_t>((i + static_cast<size_t>(n)) % 256));
    const hostsim::Problem failed =
        hostsim::write_rgba_file((folder / ("plate." + std::to_string(n) + ".png")).string(), image, kRgba);
    // A Problem tests true when something went wrong. ASSERT needs a function that returns void,
    // and a failure leaves this helper, not the test that called it.
    ASSERT_FALSE(failed) << failed.text();
  }
}

// Runs each case into a folder of its own, then reads source and saved frame back and works out
// each pixel afresh with expected_level, so the plug-in's arithmetic is held against a second
// calculation.
TEST(Matte, SavesTheClippedViewsOfTheFrames) {
  TempDir dir;
  make_frames(dir.path / "shot", 1001, 4);
  struct Case {
    const char* name;
    std::string input;
    std::string frames;
    int low, high;
    bool invert, absolute;
    // With absolute set a file keeps its source frame's number, otherwise numbering starts from 0
    // at the first frame asked for: 1002 is saved as 00000 and 1004 as 00002. The list need not
    // name every file; the last case looks at the first and last frame of four.
    std::vector<std::pair<int, std::string>> want;  // source frame, file written
    // Used as a snprintf format with the frame as its one int argument, so the path must hold no
    // other percent sign.
    std::string source_pattern;                     // the source file of a frame, %d for its number
  };
  const std::string sample = std::string(MATTELENS_SOURCE_DIR) + "/examples/project";
  const Case cases[] = {
      {"the sample project's top layer",
       sample,
       "2-3",
       10,
       200,
       false,
       true,
       {{2, "fg.00002.png"}, {3, "fg.00003.png"}},
       sample + "/fg/fg.000%d.png"},
      {"a folder of frames, inverted, numbered from 0",
       (dir.path / "shot").string(),
       "1002-1004",
       50,
       100,
       true,
       false,
       {{1002, "plate.00000.png"}, {1003, "plate.00001.png"}, {1004, "plate.00002.png"}},
       (dir.path / "shot").string() + "/plate.%d.png"},
      {"every frame when none are named",
       (dir.path / "shot").string(),
       "",
       0,
       255,
       false,
       true,
       {{1001, "plate.01001.png"}, {1004, "plate.01004.png"}},
       (dir.path / "shot").string() + "/plate.%d.png"},
  };
  for (const Case& c : cases) {
    hostsim::MatteRequest request;
    request.input = c.input;
    request.frames = c.frames;
    request.low = c.low;
    request.high = c.high;
    request.invert = c.invert;
    request.absolute = c.absolute;
    request.run.plugin = MATTELENS_PLUGIN;
    request.run.out = (dir.path / "out" / c.name).string();
    // A failed run ends the test here, because the reads below need the files it should have
    // written.
    ASSERT_EQ(hostsim::run_matte(request, hostsim::image_file_formats(), terminal()), 0) << c.name;
    for (const auto& [frame, file] : c.want) {
      hostsim::Problem error;
      char source[4096];
      std::snprintf(source, sizeof source, c.source_pattern.c_str(), frame);
      const auto in = hostsim::read_image_file(source, kRgba, error);
      const auto out = hostsim::read_image_file((fs::path(request.run.out) / file).string(), kRgba, error);
      // Checked before either image is used, since a read that failed leaves nothing to
      // dereference. Both reads report through the same error.
      ASSERT_TRUE(in && out) << c.name << ": " << file << ": " << error.text();
      // Equal sizes let one index walk both images in the loop that follows.
      ASSERT_EQ(in->pixels.size(), out->pixels.size()) << c.name;
      for (size_t i = 0; i < in->pixels.size(); ++i) {
        const auto want = expected_level(hostsim::rgba_of(in->pixels[i], kRgba)[3], c.low, c.high, c.invert);
        const auto got = hostsim::rgba_of(out->pixels[i], kRgba);
        // The saved picture is grey and fully opaque, whatever the source's colour or alpha: the
        // level stands in all three colours and alpha is 255. The parentheses round the array keep
        // the macro from splitting its arguments at the commas inside the braces.
        ASSERT_EQ(got, (std::array<uint8_t, 4>{static_cast<uint8_t>(want), static_cast<uint8_t>(want),
                                               static_cast<uint8_t>(want), 255}))
            << c.name << ": " << file << " pixel " << i;
      }
    }
    // The session it played is left beside the files, for hostsim run.
    EXPECT_TRUE(fs::is_regular_file(fs::path(request.run.out) / "matte.session")) << c.name;
  }
}

// Each request must be turned down with the usage status before anything is written, which is why
// the output folder must not exist afterwards.
TEST(Matte, RefusesWhatThePanelCannotDo) {
  struct Case {
    const char* name;
    int low, high;
    const char* frames;
  };
  // Low must be strictly below high, so equal clips are refused like crossed ones. The range 1-99
  // does take in frames the sample has, such as 2 and 3, yet it is refused whole and not cut down
  // to the frames that exist.
  const Case cases[] = {
      {"clips crossed", 200, 100, ""},
      {"equal clips", 50, 50, ""},
      {"beyond 255", 0, 300, ""},
      {"frames outside the layer", 0, 255, "1-99"},
      {"frames that are no range", 0, 255, "one-two"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    hostsim::MatteRequest request;
    request.input = std::string(MATTELENS_SOURCE_DIR) + "/examples/project";
    request.low = c.low;
    request.high = c.high;
    request.frames = c.frames;
    request.run.plugin = MATTELENS_PLUGIN;
    request.run.out = (dir.path / c.name).string();
    EXPECT_EQ(hostsim::run_matte(request, hostsim::image_file_formats(), terminal()), hostsim::kExitUsage) << c.name;
    EXPECT_FALSE(fs::exists(request.run.out)) << c.name;
  }
}

}  // namespace

namespace {

using Json = nlohmann::json;

// The fields docs/transcript.md gives each record, with their JSON types.
enum class Type { kInteger, kNumber, kString, kBoolean, kArray, kNullable };

// An integer also passes as kNumber, but a number with a fraction part, even 1.0, does not pass as
// kInteger. kNullable accepts any value, so it asks only that the field be there.
bool has_type(const Json& value, Type type) {
  switch (type) {
    case Type::kInteger: return value.is_number_integer();
    case Type::kNumber: return value.is_number();
    case Type::kString: return value.is_string();
    case Type::kBoolean: return value.is_boolean();
    case Type::kArray: return value.is_array();
    case Type::kNullable: return true;
  }
  return false;
}

using Fields = std::map<std::string, Type>;

// The arguments of each operation: texts are strings, words integers.
const std::map<std::string, Fields>& argument_schema() {
  const Type I = Type::kInteger, S = Type::kString, B = Type::kBoolean, N = Type::kNumber, A = Type::kArray;
  // Keyed by the name a call record carries in its op field. A new operation in the transcript
  // needs an entry here, or the tour test stops at its first call. Types differ between operations
  // for the same field name: checksum is a string for host_put_block and an integer for
  // req_put_image.
  static const std::map<std::string, Fields> schema = {
      {"host_message", {{"text", S}}},
      {"host_ask_choice", {{"question", S}, {"first", S}, {"second", S}}},
      {"host_ask_number", {{"prompt", S}, {"proposed", I}, {"minimum", I}, {"maximum", I}}},
      {"host_update_rect", {{"x0", I}, {"y0", I}, {"x1", I}, {"y1", I}}},
      {"host_command", {{"command", S}, {"wants_answer", B}}},
      {"host_put_block", {{"count", I}, {"box", A}, {"unit_blocks", B}, {"row_order", B}, {"checksum", S}}},
      {"host_open_requester", {{"width", I}, {"height", I}, {"x", I}, {"y", I}, {"flags", I}, {"title", S}}},
      {"host_close_requester", {}},
      {"req_add_control", {{"x", I}, {"y", I}, {"width", I}, {"height", I}, {"id", I}, {"kind", I}, {"word8", I}}},
      {"req_set_help", {{"id", I}, {"text", S}}},
      {"req_print", {{"text", S}, {"x", I}, {"y", I}, {"word5", I}, {"word6", I}, {"word7", I}}},
      {"req_draw_line",
       {{"x1", N},
        {"x1_word", I},
        {"y1", N},
        {"y1_word", I},
        {"x2", N},
        {"x2_word", I},
        {"y2", N},
        {"y2_word", I},
        {"word6", I},
        {"word7", I},
        {"word8", I},
        {"colour", I},
        {"word10", I},
        {"word11", I},
        {"word12", I},
        {"word13", I}}},
      {"req_put_image", {{"x", I}, {"y", I}, {"width", I}, {"height", I}, {"word5", I}, {"checksum", I}}},
      {"host_write_setting", {{"section", S}, {"key", S}, {"value", S}, {"word3", I}, {"word4", I}}},
      {"host_read_setting", {{"section", S}, {"key", S}, {"default", S}, {"max_length", I}}},
  };
  return schema;
}

// Checks one object against its fields: each there with its type, no other
// (a text's _bytes beside it allowed).
void expect_fields(const Json& object, const Fields& fields, const std::string& where) {
  ASSERT_TRUE(object.is_object()) << where;
  // The first loop finds missing or mistyped fields, the second finds extra ones; it takes both to
  // show that the object has exactly these fields.
  for (const auto& [name, type] : fields) {
    // Must stop here when the name is absent, because the [] of a const Json object may not be
    // used with a missing key.
    ASSERT_TRUE(object.contains(name)) << where << ": no " << name;
    EXPECT_TRUE(has_type(object[name], type)) << where << ": " << name << " is " << object[name].dump();
  }
  for (const auto& [name, value] : object.items()) {
    // Strips the six characters of the suffix and looks up the rest: text_bytes is allowed where
    // text is a field. The size test demands at least one character before the suffix.
    const bool bytes = name.size() > 6 && name.ends_with("_bytes") && fields.count(name.substr(0, name.size() - 6));
    EXPECT_TRUE(fields.count(name) || bytes) << where << ": " << name << " is not in the schema";
  }
}

}  // namespace

// Plays the tour session and walks its transcript line by line, checking each record's own fields,
// then how it ties in with the records before it, and at the end that the tour reached what it
// should.
TEST(Transcript, EveryRecordOfTheTourFollowsTheSchema) {
  TempDir dir;
  hostsim::RunConfig run;
  run.plugin = MATTELENS_PLUGIN;
  run.project = std::string(MATTELENS_SOURCE_DIR) + "/examples/project";
  run.session = std::string(MATTELENS_SOURCE_DIR) + "/examples/sessions/tour.session";
  run.out = (dir.path / "out").string();
  run.transcript = (dir.path / "tour.jsonl").string();
  ASSERT_EQ(hostsim::run_program(run, hostsim::image_file_formats(), hostsim::SettingsFormat{}, terminal()), 0);
  std::ifstream in(run.transcript);
  const Type I = Type::kInteger, S = Type::kString;
  size_t records = 0, next_index = 0;
  int last_line = 0;
  std::set<std::string> kinds, ops;
  for (std::string text; std::getline(in, text); ++records) {
    // Each line must be a whole JSON value by itself. A broken or empty line makes parse throw,
    // which fails the test.
    const Json r = Json::parse(text);
    const std::string where = "record " + std::to_string(records) + ": " + text.substr(0, 80);
    ASSERT_TRUE(r.contains("record") && r["record"].is_string()) << where;
    const std::string kind = r["record"];
    kinds.insert(kind);
    if (kind == "step") {
      Fields fields = {{"record", S}, {"line", I}, {"text", S}};
      // A step may come without a result, so the field joins the expected ones only when present;
      // then it must be an integer.
      if (r.contains("result")) fields["result"] = I;
      expect_fields(r, fields, where);
      // Strictly rising from 0, so the first step's line is at least 1 and no line is played
      // twice.
      EXPECT_GT(r["line"].get<int>(), last_line) << where;  // the steps in the session's order
      last_line = r["line"];
    } else if (kind == "call") {
      // Arguments and answer are only required to be present here, since their shape depends on
      // the operation and is checked further down.
      expect_fields(r,
                    {{"record", S},
                     {"index", I},
                     {"line", I},
                     {"op", S},
                     {"args", Type::kNullable},
                     {"answer", Type::kNullable},
                     {"result", I}},
                    where);
      // The index counts calls from 0 without gaps through the whole transcript; it does not start
      // again at each step.
      EXPECT_EQ(r["index"].get<size_t>(), next_index++) << where;
      EXPECT_EQ(r["line"].get<int>(), last_line) << where;  // made by the step just before it
      const std::string op = r["op"];
      ops.insert(op);
      // Guards the at() below, which would throw for an operation the schema lacks.
      ASSERT_TRUE(argument_schema().count(op)) << where << ": no schema for " << op;
      expect_fields(r["args"], argument_schema().at(op), where);
      const Json& answer = r["answer"];
      if (op == "host_ask_choice" || op == "host_ask_number") {
        EXPECT_TRUE(answer.is_number_integer()) << where;
      } else if (op == "host_read_setting") {
        EXPECT_TRUE(answer.is_string()) << where;
      } else if (op == "host_command") {
        // Both lines are needed: a command that wants no answer but got an integer would pass the
        // first, as that is no string, and fail the second, as it is not null.
        EXPECT_EQ(answer.is_string(), r["args"]["wants_answer"].get<bool>()) << where;
        EXPECT_EQ(answer.is_null(), !r["args"]["wants_answer"].get<bool>()) << where;
      } else {
        EXPECT_TRUE(answer.is_null()) << where;
      }
    } else {
      ADD_FAILURE() << where << ": the tour has no " << kind << " records";
    }
  }
  // Without a lower bound, an empty transcript would pass the loop above with nothing checked.
  EXPECT_GT(records, 200u);
  // Every name in ops was already found in the schema, so comparing sizes below is enough to count
  // the operations reached: 14 of the 15.
  EXPECT_EQ(kinds, (std::set<std::string>{"step", "call"}));
  // The tour reaches every operation but the ones only a failing plug-in makes.
  EXPECT_EQ(ops.size(), argument_schema().size() - 1) << "host_close_requester is the one the tour does not make";
}

namespace {

// Seven frames of a still disc, a hole of four pixels opened in frame 4.
void make_holed_frames(const fs::path& folder) {
  fs::create_directories(folder);
  for (int n = 1; n <= 7; ++n) {
    hostsim::Image image = hostsim::make_image(40, 40);
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        // The comparison is strict, so the disc covers x from 6 to 34 on its middle row and a
        // clear border is left on all sides.
        const bool inside = (x - 20) * (x - 20) + (y - 20) * (y - 20) < 15 * 15;
        // Columns 18 and 19 of rows 18 and 19, close to the centre, so that the four clear pixels
        // are enclosed by opaque ones.
        const bool hole = n == 4 && x >= 18 && x < 20 && y >= 18 && y < 20;
        // Pixels lie row by row, 40 to a row. Alpha is either 0 or 255 with no grey between, which
        // the counts of the inverted run rely on.
        image.pixels[static_cast<size_t>(y * 40 + x)] = hostsim::host_pixel(kRgba, 9, 9, 9, inside && !hole ? 255 : 0);
      }
    const hostsim::Problem failed =
        hostsim::write_rgba_file((folder / ("disc." + std::to_string(n) + ".png")).string(), image, kRgba);
    ASSERT_FALSE(failed) << failed.text();
  }
}

// --fail-on makes the flags it names the run's failure (status 6), and only
// those; the CSV and JUnit files beside the report say the same, read back.
TEST(Matte, FailOnTheFlagsItNamesAndWritesTheCsvAndJunitFiles) {
  TempDir dir;
  make_holed_frames(dir.path / "disc");
  struct Case {
    const char* name;
    std::vector<std::string> fail_on;
    int status;
  };
  // The hole is in the frames for all four cases, and only the names in fail_on change the status.
  // Naming flicker alone gives 0, since the still disc does not raise it.
  const Case cases[] = {
      {"report only", {}, 0},
      {"fail on holes", {"hole"}, hostsim::kExitFlagged},
      {"fail on flicker only", {"flicker"}, 0},
      {"fail on both", {"hole", "flicker"}, hostsim::kExitFlagged},
  };
  for (const Case& c : cases) {
    hostsim::MatteRequest request;
    request.input = (dir.path / "disc").string();
    request.run.plugin = MATTELENS_PLUGIN;
    request.run.report = true;
    request.run.fail_on = c.fail_on;
    request.run.junit = hostsim::report_junit;
    request.run.out = (dir.path / "out" / c.name).string();
    EXPECT_EQ(hostsim::run_matte(request, hostsim::image_file_formats(), terminal()), c.status) << c.name;
  }
  // Must stay the same text as the first case's name, because that run's folder is the one read
  // back here.
  const fs::path out = dir.path / "out" / "report only";
  std::ifstream csv_in(out / "report.csv");
  const std::string csv{std::istreambuf_iterator<char>(csv_in), {}};
  // A search that may match only at position 0, so this asks whether the file starts with these
  // columns.
  EXPECT_EQ(csv.rfind("layer,number,kind,file,", 0), 0u) << csv.substr(0, csv.find('\n'));
  // Every column read by its name says what report.json says of the frame:
  // flags as 0 or 1, figures with one decimal, nothing for what it has not.
  const auto report = nlohmann::json::parse(std::ifstream(out / "report.json"));
  const std::vector<CsvRow> rows = csv_rows(csv);
  // One row per frame, the heading not counted. Both sizes are asserted because the loops below
  // index rows and frames together.
  ASSERT_EQ(rows.size(), 7u);
  ASSERT_EQ(report["frames"].size(), 7u);
  for (size_t i = 0; i < rows.size(); ++i)
    for (const auto& [column, cell] : rows[i]) {
      ASSERT_TRUE(report["frames"][i].contains(column)) << column << " is not in report.json";
      const auto& v = report["frames"][i][column];
      char figure[32];
      // The buffer is filled only for a float and is read below only for a float.
      if (v.is_number_float()) std::snprintf(figure, sizeof figure, "%.1f", v.get<double>());
      // A string is taken by get, as dump would put quotes round it. What falls through to dump is
      // an integer, so 4 becomes the cell text 4.
      const std::string want = v.is_string()         ? v.get<std::string>()
                               : v.is_boolean()      ? (v.get<bool>() ? "1" : "0")
                               : v.is_null()         ? ""
                               : v.is_number_float() ? std::string(figure)
                                                     : v.dump();
      EXPECT_EQ(cell, want) << column << " of frame " << i + 1;
    }
  // A column a check, by its name: only frame 4's hole is set.
  for (const std::string& check : hostsim::check_names())
    for (size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(rows[i].at(check), i == 3 && check == "hole" ? "1" : "0") << check << " of frame " << i + 1;
  tinyxml2::XMLDocument junit;
  ASSERT_EQ(junit.LoadFile((out / "report.junit.xml").c_str()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* suite = junit.FirstChildElement("testsuites")->FirstChildElement("testsuite");
  ASSERT_NE(suite, nullptr);
  EXPECT_EQ(suite->IntAttribute("tests"), 7);
  // The run read here named nothing in fail_on and ended with 0, yet its JUnit file still counts
  // the flagged frame as a failure.
  EXPECT_EQ(suite->IntAttribute("failures"), 1);
  std::vector<std::string> failed;
  // Collects the name and failure type of each failed test case, so the comparison below shows
  // both that frame 4 failed for its hole and that no other frame failed.
  for (const auto* t = suite->FirstChildElement("testcase"); t != nullptr; t = t->NextSiblingElement("testcase"))
    if (const auto* f = t->FirstChildElement("failure"))
      failed.push_back(std::string(t->Attribute("name")) + ": " + f->Attribute("type"));
  EXPECT_EQ(failed, std::vector<std::string>{"frame 4: hole"});
  // Saved inverted, the report says so and counts what the pictures show:
  // the clear background drawn white, the disc drawn black.
  hostsim::MatteRequest inverted;
  inverted.input = (dir.path / "disc").string();
  inverted.run.plugin = MATTELENS_PLUGIN;
  inverted.run.report = true;
  inverted.invert = true;
  inverted.run.out = (dir.path / "out" / "inverted").string();
  // The hole is flagged in this run too, but fail_on is empty, so the status stays 0.
  ASSERT_EQ(hostsim::run_matte(inverted, hostsim::image_file_formats(), terminal()), 0);
  const auto json = nlohmann::json::parse(std::ifstream(fs::path(inverted.run.out) / "report.json"));
  const auto& first = json["frames"][0];
  EXPECT_TRUE(first["inverted"]);
  // Inverting takes alpha 0 to 255 and 255 to 0, so the counts swap exactly.
  EXPECT_EQ(first["white"], first["transparent"]);  // the clear pixels, drawn white
  EXPECT_EQ(first["black"], first["opaque"]);       // the disc, drawn black
  EXPECT_TRUE(json["frames"][3]["inverted"]);
  // The hole, drawn white in the black disc, is still the hole: holes are the matte's clear pixels.
  EXPECT_TRUE(json["frames"][3]["hole"]);
  // Two by two pixels, as make_holed_frames opened them; the background, also drawn white, is not
  // counted with them.
  EXPECT_EQ(json["frames"][3]["hole_pixels"], 4);
}

}  // namespace
