// Frames as compositors have them: alpha found by name, files without alpha,
// cropped data windows, depths, damaged and missing files, names that are no
// UTF-8, and output folders that could harm the input.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>

#include <OpenImageIO/imageio.h>
#include <nlohmann/json.hpp>

#include "alphaview/render.h"
#include "hostsim/app/image_files.h"
#include "hostsim/cli/terminal_reporter.h"
#include "hostsim/engine/matte.h"
#include "hostsim/engine/runner.h"
#include "support/temp_dir.h"
#include "support/told.h"

namespace fs = std::filesystem;

namespace {

// Every read and every pixel check in these tests uses this one order; alpha_at depends on it for
// the place of the alpha byte.
const hostsim::ChannelOrder kRgba = hostsim::ChannelOrder::rgba();
// What OpenImageIO writes at the start of a file: its size, windows and channels.
using Header = OIIO::ImageSpec;

// A picture of named float channels; alpha of pixel i is alphas[i % size].
struct Layout {
  // The names in file order; their number is also the number of channels written.
  std::vector<std::string> channels;
  int alpha_index;  // the channel that gets the alpha values
  int declared;     // the alpha the header declares, -1 for none
};

// The ASSERT lines return from this helper alone, which is why it is void. After a failure here
// the calling test still goes on to its next line.
void write_exr(const fs::path& file, const Layout& l, int width, int height, const std::vector<float>& alphas,
               OIIO::TypeDesc type = OIIO::TypeDesc::HALF) {
  // The ImageSpec constructor fills in default channel names and, for four channels, a default
  // alpha. Both are replaced below, so that the header says just what the Layout says, an
  // undeclared alpha included.
  Header header(width, height, static_cast<int>(l.channels.size()), type);
  header.channelnames = l.channels;
  header.alpha_channel = l.declared;
  // Every channel starts at 0.25, which reads as level 64 (0.25 x 255 = 63.75). No expected level
  // in the tests of channel choice is 64, so taking alpha from a wrong channel shows up at once.
  std::vector<float> data(static_cast<size_t>(width * height) * l.channels.size(), 0.25f);
  for (size_t i = 0; i < static_cast<size_t>(width * height); ++i)
    data[i * l.channels.size() + static_cast<size_t>(l.alpha_index)] = alphas[i % alphas.size()];
  // OpenImageIO picks the writer by the file's extension, so the name decides the format.
  auto out = OIIO::ImageOutput::create(file.string());
  ASSERT_TRUE(out && out->open(file.string(), header)) << file;
  ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, data.data()));
  // Closing finishes the file; the tests read it back right after this call, so an unfinished file
  // must count as a failure here.
  ASSERT_TRUE(out->close());
}

// A plain 8-bit picture of channels channels, alpha (if any) last.
void write_png(const fs::path& file, int channels, int width, int height, uint8_t alpha = 128) {
  // The folder of a shot comes into being with its first frame, so callers need not make it.
  fs::create_directories(file.parent_path());
  Header header(width, height, channels, OIIO::TypeDesc::UINT8);
  std::vector<uint8_t> data(static_cast<size_t>(width * height * channels), 90);
  // Only 2 and 4 channels have an alpha; with 1 or 3 the loop does not run and every sample stays
  // 90. Alpha climbs by one a pixel and wraps at 256: from 128, pixel 127 holds 255 and pixel 128
  // holds 0.
  for (size_t i = 0; channels % 2 == 0 && i < static_cast<size_t>(width * height); ++i)
    data[i * static_cast<size_t>(channels) + static_cast<size_t>(channels - 1)] = static_cast<uint8_t>(alpha + i);
  auto out = OIIO::ImageOutput::create(file.string());
  ASSERT_TRUE(out && out->open(file.string(), header)) << file;
  ASSERT_TRUE(out->write_image(OIIO::TypeDesc::UINT8, data.data()));
  ASSERT_TRUE(out->close());
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// In the order of kRgba the alpha is the top byte of the pixel's 32-bit word.
uint8_t alpha_at(const hostsim::Image& image, size_t i) { return static_cast<uint8_t>(image.pixels[i] >> 24); }

// Each layout is written with known alphas in one channel and read back; the reader has to report
// that channel's name and give its values. The declared index is -1 in most cases, which leaves
// the names as the only lead to the alpha.
TEST(Intake, AlphaIsFoundByNameWhereverItStands) {
  struct Case {
    const char* name;
    Layout layout;
    std::string asked;  // --alpha-channel
  };
  // This list has two candidates, A and left.A. The plain A at index 3 has to win, although the
  // layer's alpha at index 12 looks alike; left.A holds only the 0.25 filler.
  const std::vector<std::string> stereo = {
      "R",      "G",      "B",      "A",      "Z",   "disparityL", "disparityR", "motion.x", "motion.y", "left.R",
      "left.G", "left.B", "left.A", "left.Z", "N.x", "N.y",        "N.z",        "P.x",      "P.y",      "P.z"};
  const Case cases[] = {
      {"R,G,B,A,Z", {{"R", "G", "B", "A", "Z"}, 3, 3}, ""},
      {"R,G,B,A,Z with no alpha declared", {{"R", "G", "B", "A", "Z"}, 3, -1}, ""},
      {"a stereo render of 20 channels", {stereo, 3, -1}, ""},
      {"A alone", {{"A"}, 0, -1}, ""},
      {"alpha first", {{"A", "B", "G", "R"}, 0, -1}, ""},
      {"a layer's alpha", {{"beauty.R", "beauty.G", "beauty.B", "beauty.A"}, 3, -1}, ""},
      {"named alpha", {{"R", "G", "B", "alpha"}, 3, -1}, ""},
      {"a mask chosen by name", {{"R", "G", "B", "A", "mask"}, 4, 3}, "mask"},
  };
  // Four values over pictures 4 wide, so each row holds all of them once. The levels are the value
  // times 255, rounded: 0.5 gives 127.5 and so 128, 0.2 gives 51 even after the small loss of a
  // half.
  const std::vector<float> alphas = {0.0f, 0.5f, 1.0f, 0.2f};
  const uint8_t want[] = {0, 128, 255, 51};
  TempDir dir;
  // The same file name is written again for each case, so a case must be read before the next one
  // starts.
  for (const Case& c : cases) {
    const fs::path file = dir.path / "frame.exr";
    write_exr(file, c.layout, 4, 2, alphas);
    hostsim::Problem error;
    hostsim::ImageFacts facts;
    const auto image = hostsim::read_image_file(file.string(), kRgba, {c.asked}, &facts, error);
    ASSERT_TRUE(image) << c.name << ": " << error.text();
    EXPECT_TRUE(facts.has_alpha) << c.name;
    // Compared by name, not by index: for the mask case this must be mask, though the header
    // declares A as the alpha.
    EXPECT_EQ(facts.alpha_channel, c.layout.channels[static_cast<size_t>(c.layout.alpha_index)]) << c.name;
    for (size_t i = 0; i < image->pixels.size(); ++i) EXPECT_EQ(alpha_at(*image, i), want[i % 4]) << c.name << " " << i;
  }
  // A channel asked for that is not there is refused, naming the channels there are.
  write_exr(dir.path / "frame.exr", {{"R", "G", "B", "A"}, 3, 3}, 4, 2, alphas);
  // The caller may pass no ImageFacts; the refusal then comes through the Problem alone, and its
  // text is the whole of what a user has to pick a right name from.
  hostsim::Problem error;
  EXPECT_FALSE(hostsim::read_image_file((dir.path / "frame.exr").string(), kRgba, {"mask"}, nullptr, error));
  EXPECT_NE(error.text().find("has no channel 'mask' (its channels: R, G, B, A)"), std::string::npos) << error.text();
}

TEST(Intake, DepthsConvertAsDocumented) {
  struct Float {
    float value;
    uint8_t want;
  };
  const Float floats[] = {{0.0f, 0},
                          {1.0f, 255},
                          {0.5f, 128},
                          {1.5f, 255},
                          {-0.25f, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 255},
                          {-std::numeric_limits<float>::infinity(), 0},
                          {0.5f / 255.0f - 1e-4f, 0},
                          {0.5f / 255.0f + 1e-4f, 1}};
  for (const Float& f : floats) EXPECT_EQ(hostsim::level_of_float(f.value), f.want) << f.value;
  // At both sides of every half level, the level of the exact value: the
  // float just below (k + 0.5) / 255 is k, the one at or above it k + 1.
  // (0.5039215683937073, a float32 step below 128.5 / 255, once came out 129.)
  EXPECT_EQ(hostsim::level_of_float(0.5039215683937073f), 128);
  for (int k = 0; k < 255; ++k) {
    const double half_level = (k + 0.5) / 255.0;
    float above = static_cast<float>(half_level);
    if (static_cast<double>(above) < half_level) above = std::nextafter(above, 2.0f);
    const float below = std::nextafter(above, 0.0f);
    ASSERT_EQ(hostsim::level_of_float(below), k) << std::setprecision(17) << below;
    ASSERT_EQ(hostsim::level_of_float(above), k + 1) << std::setprecision(17) << above;
  }
  for (uint32_t v = 0; v <= 65535; ++v)
    ASSERT_EQ(hostsim::level_of_16bit(static_cast<uint16_t>(v)), static_cast<uint8_t>(std::lround(v / 257.0))) << v;
}

// Every layout a compositor saves mattes in, through the plug-in: each
// saved grey is the alpha table's entry for the alpha the file holds.
TEST(Intake, EveryLayoutGivesTheTablesGrey) {
  struct Case {
    const char* name;
    const char* extension;
    int channels;
    OIIO::TypeDesc type;
  };
  const Case cases[] = {
      {"8-bit RGBA PNG", "png", 4, OIIO::TypeDesc::UINT8},
      {"8-bit grey and alpha PNG", "png", 2, OIIO::TypeDesc::UINT8},
      {"16-bit RGBA PNG", "png", 4, OIIO::TypeDesc::UINT16},
      {"16-bit RGBA TIFF", "tif", 4, OIIO::TypeDesc::UINT16},
      {"half RGBA EXR", "exr", 4, OIIO::TypeDesc::HALF},
      {"float RGBA EXR", "exr", 4, OIIO::TypeDesc::FLOAT},
      {"8-bit RGBA TGA", "tga", 4, OIIO::TypeDesc::UINT8},
  };
  constexpr int kWidth = 257, kHeight = 2;
  TempDir dir;
  for (const Case& c : cases) {
    // The case's name serves as its folder, so the cases never see each other's frames.
    const fs::path shot = dir.path / c.name;
    fs::create_directories(shot);
    // Alpha runs through the neighbourhood of every level; half and float
    // alphas are multiples of 1/1024, which a half holds exactly.
    const bool floats = c.type == OIIO::TypeDesc::HALF || c.type == OIIO::TypeDesc::FLOAT;
    // The colour samples stay at 0.3 throughout; only the last channel of each pixel, the alpha,
    // varies.
    std::vector<float> data(static_cast<size_t>(kWidth * kHeight * c.channels), 0.3f);
    std::vector<uint8_t> want(static_cast<size_t>(kWidth * kHeight));
    for (size_t i = 0; i < want.size(); ++i) {
      // The remainder by 1025 lets the float alphas reach 1024 / 1024, a full 1.0. Pixel 1 gets 37
      // / 1024 in a float file and 97 / 65535 in an integer one.
      const double a =
          floats ? static_cast<double>((i * 37) % 1025) / 1024.0 : static_cast<double>((i * 97) % 65536) / 65535.0;
      data[i * static_cast<size_t>(c.channels) + static_cast<size_t>(c.channels - 1)] = static_cast<float>(a);
      // The expected level follows the file's own rounding first. Pixel 300 of an integer file has
      // 29100 / 65535: an 8-bit file stores 113 (113.23 rounded), a 16-bit file stores 29100,
      // which the reader then takes to 113 by dividing by 257.
      want[i] = floats ? hostsim::level_of_float(static_cast<float>(a))
                : c.type == OIIO::TypeDesc::UINT8
                    ? static_cast<uint8_t>(std::lround(a * 255.0))
                    : hostsim::level_of_16bit(static_cast<uint16_t>(std::lround(a * 65535.0)));
    }
    // Both frames hold the same data; only the picture saved for frame 1 is compared.
    for (int n = 1; n <= 2; ++n) {
      const fs::path file = shot / ("plate." + std::to_string(n) + "." + c.extension);
      Header header(kWidth, kHeight, c.channels, c.type);
      auto out = OIIO::ImageOutput::create(file.string());
      ASSERT_TRUE(out && out->open(file.string(), header)) << c.name;
      // The samples are handed over as floats whatever the file's type; OpenImageIO converts them
      // to the type the header names.
      ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, data.data())) << c.name;
      ASSERT_TRUE(out->close()) << c.name;
    }
    hostsim::MatteRequest request;
    request.input = shot.string();
    request.low = 20;
    request.high = 230;
    request.run.plugin = MATTELENS_PLUGIN;
    // The output goes beside the shot's folder and not into it, because a run refuses an output
    // folder inside its input.
    request.run.out = (dir.path / (std::string(c.name) + " mattes")).string();
    Told told;
    ASSERT_EQ(hostsim::run_matte(request, hostsim::image_file_formats(), told), 0) << c.name << told.all();
    AlphaTable table;
    // The table is built with the clips given to the request, 20 and 230. The two pairs must stay
    // equal, or the comparison below means nothing.
    build_alpha_table(table, 20, 230);
    hostsim::Problem error;
    // Saved names carry the source frame number padded to five digits, and are PNG whatever the
    // input's format was.
    const auto grey = hostsim::read_image_file(request.run.out + "/plate.00001.png", kRgba, error);
    ASSERT_TRUE(grey) << error.text();
    ASSERT_EQ(grey->pixels.size(), want.size()) << c.name;
    for (size_t i = 0; i < want.size(); ++i)
      ASSERT_EQ(grey->pixels[i] & 0xFF, table.entry[want[i]] & 0xFF) << c.name << " pixel " << i;
  }
}

// The file stores 7 x 9 pixels at (40, 15) of a 192 x 108 frame. The reader must return the whole
// frame, with the stored pixels in their place and alpha 0 around them.
TEST(Intake, ACroppedFrameKeepsItsPlace) {
  TempDir dir;
  const fs::path file = dir.path / "crop.exr";
  Header header(7, 9, 4, OIIO::TypeDesc::HALF);
  header.x = 40;
  header.y = 15;
  header.full_x = 0;
  header.full_y = 0;
  header.full_width = 192;
  header.full_height = 108;
  // Every stored sample is 1, so a pixel is either 255, from the data, or 0, from the empty
  // surround; a shift by a single pixel changes both edges.
  std::vector<float> data(7 * 9 * 4, 1.0f);
  auto out = OIIO::ImageOutput::create(file.string());
  ASSERT_TRUE(out && out->open(file.string(), header));
  ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, data.data()));
  ASSERT_TRUE(out->close());
  hostsim::Problem error;
  hostsim::ImageFacts facts;
  const auto image = hostsim::read_image_file(file.string(), kRgba, {}, &facts, error);
  ASSERT_TRUE(image) << error.text();
  ASSERT_EQ(image->width, 192);
  ASSERT_EQ(image->height, 108);
  EXPECT_EQ(facts.width, 192);
  for (int y = 0; y < 108; ++y)
    for (int x = 0; x < 192; ++x) {
      // The data window covers x 40 to 46 and y 15 to 23, the ends being the start plus 7 and plus
      // 9, exclusive.
      const bool data_here = x >= 40 && x < 47 && y >= 15 && y < 24;
      ASSERT_EQ(alpha_at(*image, static_cast<size_t>(y * 192 + x)), data_here ? 255 : 0) << x << "," << y;
    }
}

// A header that declares a picture nothing can hold is refused before any
// allocation, with the file named; so is one that declares no pixels.
TEST(Intake, ImpossibleSizesAreRefusedBeforeAnythingIsAllocated) {
  TempDir dir;
  const fs::path file = dir.path / "huge.exr";
  // A sound file is written first and then damaged, so that the size is the one thing wrong with
  // it.
  write_exr(file, {{"R", "G", "B", "A"}, 3, 3}, 4, 2, {0.5f});
  // The header's two windows, box2i after their names: xmax of each made a million.
  std::string bytes = read_bytes(file);
  for (const char* name : {"dataWindow", "displayWindow"}) {
    const size_t at = bytes.find(std::string(name) + '\0' + "box2i");
    ASSERT_NE(at, std::string::npos) << name;
    // An EXR attribute is its name and a zero byte, its type and a zero byte, a 4-byte size, then
    // the value. The 1 is the name's zero, the 6 is box2i with its own, and the 4 is the size
    // field.
    const size_t box = at + std::string(name).size() + 1 + 6 + 4;
    const int32_t huge = 1000000;
    // A box2i holds xmin, ymin, xmax, ymax as 4-byte integers, so xmax lies 8 bytes in. Both
    // windows get the same value. EXR numbers are little-endian, and the raw copy needs a host
    // that is too.
    std::memcpy(&bytes[box + 8], &huge, 4);
  }
  // The unnamed stream closes at the end of this statement, so the bytes are on the file before it
  // is read.
  std::ofstream(file, std::ios::binary) << bytes;
  hostsim::Problem error;
  EXPECT_FALSE(hostsim::read_image_file(file.string(), kRgba, {}, nullptr, error));
  EXPECT_NE(error.text().find(file.string()), std::string::npos) << error.text();
  EXPECT_NE(error.text().find("more than 32768 a side"), std::string::npos) << error.text();
}

// The decoder reads a channel list to its end and a value of a fixed-size
// type at its size, whatever size the header declares, and goes on from
// there: a declared size that differs would set the check above and the
// decoder reading from different places (a damaged 300-byte file made it
// allocate 2 GB). Such a header is refused, with the file named.
TEST(Intake, AHeaderWhoseDeclaredSizesDifferFromItsValuesIsRefused) {
  TempDir dir;
  const fs::path good = dir.path / "good.exr";
  write_exr(good, {{"R", "G", "B", "A"}, 3, 3}, 4, 2, {0.5f});
  const std::string bytes = read_bytes(good);
  struct Case {
    std::string name, type;  // of the attribute whose declared size grows by 4
    const char* says;
  };
  for (const Case& c :
       {Case{"channels", "chlist", "does not hold the"}, Case{"compression", "compression", "holds 1"}}) {
    std::string patched = bytes;
    const std::string head = c.name + '\0' + c.type + '\0';
    const size_t at = patched.find(head);
    ASSERT_NE(at, std::string::npos) << c.name;
    int32_t size = 0;
    std::memcpy(&size, &patched[at + head.size()], 4);
    size += 4;
    std::memcpy(&patched[at + head.size()], &size, 4);
    const fs::path file = dir.path / (c.name + ".exr");
    std::ofstream(file, std::ios::binary) << patched;
    hostsim::Problem error;
    EXPECT_FALSE(hostsim::read_image_file(file.string(), kRgba, {}, nullptr, error)) << c.name;
    EXPECT_NE(error.text().find(file.string()), std::string::npos) << error.text();
    EXPECT_NE(error.text().find(c.says), std::string::npos) << error.text();
  }
  hostsim::Problem error;
  EXPECT_TRUE(hostsim::read_image_file(good.string(), kRgba, {}, nullptr, error)) << error.text();
}

// The outcome of one matte call: its exit status together with everything it told, so that a
// failing check can print the messages.
struct MatteRun {
  int status;
  Told told;
};

// Runs hostsim matte as the command line would, with the clips left at the request's defaults. The
// output folder is taken as given and not created here, so tests can check that a refused run
// leaves none behind.
MatteRun matte(const fs::path& input, const std::string& out, const std::string& frames = "", bool frames_given = false,
               bool report = false, bool opaque = false) {
  hostsim::MatteRequest request;
  request.input = input.string();
  request.frames = frames;
  // Naming frames implies they were given; frames_given on its own lets a test pass an empty
  // --frames, which is refused, unlike leaving the option out.
  request.frames_given = frames_given || !frames.empty();
  request.opaque = opaque;
  request.run.plugin = MATTELENS_PLUGIN;
  request.run.out = out;
  request.run.report = report;
  MatteRun run;
  run.status = hostsim::run_matte(request, hostsim::image_file_formats(), run.told);
  return run;
}

TEST(Intake, FramesWithoutAlphaAreRefusedUnlessTakenAsOpaque) {
  TempDir dir;
  // Three channels are plain colour and one is plain grey; both lack an alpha and must be treated
  // alike.
  for (const int channels : {3, 1}) {
    const fs::path shot = dir.path / ("shot" + std::to_string(channels));
    for (int n = 1; n <= 3; ++n) write_png(shot / ("plate." + std::to_string(n) + ".png"), channels, 4, 4);
    MatteRun refused = matte(shot, (dir.path / "out").string());
    EXPECT_EQ(refused.status, hostsim::kExitUsage) << channels;
    // One message covers the whole shot: the first file by name and the other two of the three as
    // a count.
    EXPECT_TRUE(refused.told.says((shot / "plate.1.png").string() + " has no alpha channel (nor have 2 more"))
        << refused.told.all();
    EXPECT_TRUE(refused.told.says("--opaque")) << refused.told.all();
    // Both turns of the loop name the same folder here, so a refusal in either that made it would
    // be seen.
    EXPECT_FALSE(fs::exists(dir.path / "out"));
    MatteRun taken = matte(shot, (dir.path / ("opaque" + std::to_string(channels))).string(), "", false, false, true);
    EXPECT_EQ(taken.status, 0) << taken.told.all();
    EXPECT_EQ(taken.told.saved_files.size(), 3u);
  }
  // A run shows such frames opaque, with one warning for the layer.
  hostsim::RunConfig run;
  // This part goes through run_program, which warns where run_matte refuses. It uses the 3-channel
  // shot made in the loop above.
  run.plugin = MATTELENS_PLUGIN;
  run.project = (dir.path / "shot3").string();
  run.session = (dir.path / "steps.session").string();
  // Opening shows one frame and the two clicks step on, so several frames without alpha are met
  // while only one warning may come.
  std::ofstream(run.session) << "open\nparameters 0\nevent opened\nclick next-image\nclick next-image\n";
  run.out = (dir.path / "run").string();
  Told told;
  ASSERT_EQ(hostsim::run_program(run, hostsim::image_file_formats(), {}, told), 0) << told.all();
  size_t warnings = 0;
  // Adds 1 for each line that holds the text, so a warning repeated for a second frame would make
  // it 2.
  for (const std::string& l : told.lines) warnings += l.find("has no alpha channel") != std::string::npos;
  EXPECT_EQ(warnings, 1u) << told.all();
  EXPECT_TRUE(told.says("warning: " + (dir.path / "shot3" / "plate.1.png").string() + ": has no alpha channel"))
      << told.all();
}

TEST(Intake, OnlyTheFramesAskedForMustBeThere) {
  TempDir dir;
  const fs::path shot = dir.path / "shot";
  // Of the 30 numbers, 1010 and 1025 to 1027 are left out, giving one single gap and one run of
  // three.
  for (int n = 1001; n <= 1030; ++n)
    if (n != 1010 && (n < 1025 || n > 1027)) write_png(shot / ("plate." + std::to_string(n) + ".png"), 4, 4, 4);
  // A gap outside the range is nothing to this range.
  MatteRun inside = matte(shot, (dir.path / "a").string(), "1011-1024");
  EXPECT_EQ(inside.status, 0) << inside.told.all();
  // 1011 to 1024, both ends included, is 14 frames.
  EXPECT_EQ(inside.told.saved_files.size(), 14u);
  struct Case {
    const char* frames;
    bool given;
    const char* want;
  };
  // The wording depends on the gaps: single numbers and runs are listed together, one missing
  // frame takes the singular, and a range wholly past the last file is reported as missing in
  // full.
  const Case refused[] = {
      {"1001-1030", true, "frames 1010, 1025-1027 are missing in "},
      {"1005-1012", true, "frame 1010 is missing in "},
      {"1031-1040", true, "frames 1031-1040 are missing in "},
      {"", true, "--frames is empty"},
  };
  for (const Case& c : refused) {
    MatteRun run = matte(shot, (dir.path / "b").string(), c.frames, c.given);
    EXPECT_EQ(run.status, hostsim::kExitUsage) << c.frames;
    EXPECT_TRUE(run.told.says(c.want)) << c.frames << ": " << run.told.all();
    // All the refused cases share this folder, so none of them may create it.
    EXPECT_FALSE(fs::exists(dir.path / "b")) << c.frames;
  }
}

TEST(Intake, AFrameOfAnotherSizeIsNamed) {
  TempDir dir;
  const fs::path shot = dir.path / "shot";
  // Only frame 2 differs in width, 6 against 4. That earns a note and not a refusal: the status
  // stays 0.
  for (int n = 1; n <= 3; ++n) write_png(shot / ("plate." + std::to_string(n) + ".png"), 4, n == 2 ? 6 : 4, 4);
  MatteRun run = matte(shot, (dir.path / "out").string());
  EXPECT_EQ(run.status, 0) << run.told.all();
  EXPECT_TRUE(run.told.says("note: " + (shot / "plate.2.png").string() + ": is 6 x 4, the frame before it 4 x 4"))
      << run.told.all();
}

// A frame that cannot be read is no write error: the file is named with the
// reader's reason, nothing is saved for it, the run ends with status 2, and
// the summary and the report say what happened to it.
TEST(Intake, AnUnreadableFrameIsNamedAndLeftOut) {
  TempDir dir;
  const fs::path shot = dir.path / "shot";
  for (int n = 1; n <= 4; ++n) write_png(shot / ("plate." + std::to_string(n) + ".png"), 4, 32, 32);
  const std::string whole = read_bytes(shot / "plate.3.png");
  // The file is read whole before the stream opens it, because opening for writing empties it.
  std::ofstream(shot / "plate.3.png", std::ios::binary) << whole.substr(0, whole.size() / 2);
  const fs::path out = dir.path / "out";
  MatteRun run = matte(shot, out.string(), "", false, true);
  EXPECT_EQ(run.status, hostsim::kExitUsage) << run.told.all();
  EXPECT_TRUE(run.told.says("cannot read image " + (shot / "plate.3.png").string())) << run.told.all();
  EXPECT_FALSE(run.told.says("cannot write")) << run.told.all();
  EXPECT_TRUE(run.told.says("3 files saved in ")) << run.told.all();
  EXPECT_TRUE(run.told.says("1 frame unread")) << run.told.all();
  EXPECT_EQ(run.told.saved_files.size(), 3u);
  // No file at all may stand under the unread frame's name, not even an empty one.
  EXPECT_FALSE(fs::exists(out / "plate.00003.png"));
  const auto report = nlohmann::json::parse(std::ifstream(out / "report.json"));
  // The unread frame keeps its entry, so index 2 is still frame 3 and the entries stay in step
  // with the shot.
  ASSERT_EQ(report["frames"].size(), 4u);
  EXPECT_EQ(report["frames"][2]["kind"], "unread");
  EXPECT_EQ(report["frames"][2]["file"], "");
  EXPECT_NE(report["frames"][2]["reason"].get<std::string>().find("plate.3.png"), std::string::npos);
  for (const int i : {0, 1, 3}) EXPECT_EQ(report["frames"][static_cast<size_t>(i)]["kind"], "saved") << i;
  // The curves have no point for the frame with no numbers: the line breaks there.
  const std::string html = read_bytes(out / "report.html");
  // 17 is the length of the searched text, which puts the start just after the opening quote of
  // the path data; the path then ends at the next quote.
  const size_t from = html.find("class=\"curve\" d=\"") + 17;
  const std::string d = html.substr(from, html.find('"', from) - from);
  // In path data each M or L places one point, so three points stand for the three saved frames.
  // Frames 1 and 2 make one stroke and frame 4 begins another, hence two M.
  EXPECT_EQ(std::count(d.begin(), d.end(), 'M') + std::count(d.begin(), d.end(), 'L'), 3) << d;
  EXPECT_EQ(std::count(d.begin(), d.end(), 'M'), 2) << d;
}

TEST(Intake, NamesThatAreNoUtf8MakeAReport) {
  TempDir dir;
  // A lone E9 byte is Latin-1 for an accented e and invalid as UTF-8. A hex escape takes in every
  // hex digit that follows, so the character after one of these must not be a digit or a letter
  // from a to f.
  const fs::path shot = dir.path / "caf\xE9";
  for (int n = 1; n <= 2; ++n) write_png(shot / ("pl\xE2te." + std::to_string(n) + ".png"), 4, 4, 4);
  const fs::path out = dir.path / "r\xE9sultat";
  MatteRun run = matte(shot, out.string(), "", false, true);
  ASSERT_EQ(run.status, 0) << run.told.all();
  // The parser throws on text that is not valid UTF-8, so parsing alone already shows that the
  // names were converted. The checks below then want each byte as its two-byte UTF-8 form, E9 as
  // C3 A9.
  const auto report = nlohmann::json::parse(std::ifstream(out / "report.json"));
  EXPECT_NE(report["project"].get<std::string>().find("caf\xC3\xA9"), std::string::npos) << report["project"];
  EXPECT_EQ(report["frames"][0]["file"], "pl\xC3\xA2te.00001.png");
}

// The input is never written: an output folder that is, or lies inside, the
// frames is refused, and a link in the output folder is replaced, not
// written through.
TEST(Intake, TheSourceFramesAreNeverTouched) {
  TempDir dir;
  const fs::path shot = dir.path / "shot";
  for (int n = 1001; n <= 1003; ++n) write_png(shot / ("plate." + std::to_string(n) + ".png"), 4, 8, 8);
  const std::string plate = read_bytes(shot / "plate.1002.png");
  // The third path names the shot folder itself by a detour through a folder that does not exist,
  // so comparing the paths as plain text would not catch it.
  for (const fs::path& out : {shot, shot / "mattes", shot / "." / "deeper" / ".."}) {
    MatteRun run = matte(shot, out.string(), "1001-1003");
    EXPECT_EQ(run.status, hostsim::kExitUsage) << out;
    EXPECT_TRUE(run.told.says("use a folder beside it, such as " + (dir.path / "shot-mattes").string()))
        << run.told.all();
  }
  EXPECT_FALSE(fs::exists(shot / "mattes"));
  // A run leaves its session file in the output folder, so a refusal that came too late could show
  // here.
  EXPECT_FALSE(fs::exists(shot / "matte.session"));
  const fs::path out = dir.path / "out";
  fs::create_directories(out);
  // The link has the very name frame 1002 is saved under. Writing through it would overwrite the
  // source frame, which the byte comparison below would reveal.
  fs::create_symlink(shot / "plate.1002.png", out / "plate.01002.png");
  MatteRun run = matte(shot, out.string(), "1001-1003");
  ASSERT_EQ(run.status, 0) << run.told.all();
  EXPECT_FALSE(fs::is_symlink(out / "plate.01002.png"));
  EXPECT_EQ(read_bytes(shot / "plate.1002.png"), plate);
  for (int n = 1001; n <= 1003; ++n) EXPECT_TRUE(fs::is_regular_file(shot / ("plate." + std::to_string(n) + ".png")));
}

// Saved files get the permissions the user's mask allows, with the writers
// of a long range at work together: 2,000 small frames, so that they often
// finish at once.
TEST(Intake, SavedFilesFollowTheUsersMask) {
  TempDir dir;
  const fs::path shot = dir.path / "shot";
  for (int n = 1; n <= 2000; ++n) write_png(shot / ("plate." + std::to_string(n) + ".png"), 4, 2, 2);
  // The mask belongs to the whole process, so it is put back before the first ASSERT, which could
  // otherwise leave the test with the mask still changed. 022 takes write permission from group
  // and others.
  const mode_t before = ::umask(022);
  MatteRun run = matte(shot, (dir.path / "out").string(), "", false, true);
  ::umask(before);
  ASSERT_EQ(run.status, 0) << run.told.all();
  size_t checked = 0;
  // Walks the report's files and any folders as well as the pictures.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path / "out")) {
    ++checked;
    EXPECT_EQ(entry.status().permissions() & (fs::perms::others_write | fs::perms::group_write), fs::perms::none)
        << entry.path();
  }
  // Guards against a pass on an empty or nearly empty folder, where the loop would have checked
  // nothing.
  EXPECT_GE(checked, 300u);
}

TEST(Intake, SaveProjectTakesANameInTheCurrentFolder) {
  TempDir dir;
  const fs::path before = fs::current_path();
  // The current folder is shared by the whole process. The loop below uses EXPECT and not ASSERT,
  // so a failed check cannot skip the line that restores it.
  fs::current_path(dir.path);
  hostsim::RunConfig run;
  run.plugin = MATTELENS_PLUGIN;
  run.project = std::string(MATTELENS_SOURCE_DIR) + "/examples/project";
  run.session = (dir.path / "open.session").string();
  std::ofstream(run.session) << "open\n";
  run.out = (dir.path / "out").string();
  // A bare name has no folder part at all, while the second has one; both must end up under the
  // current folder.
  for (const char* name : {"saved", "./saved-too"}) {
    run.save_project = name;
    Told told;
    EXPECT_EQ(hostsim::run_program(run, hostsim::image_file_formats(), {}, told), 0) << name << told.all();
    EXPECT_TRUE(fs::is_regular_file(dir.path / fs::path(name) / "layers")) << name;
  }
  fs::current_path(before);
}

}  // namespace
