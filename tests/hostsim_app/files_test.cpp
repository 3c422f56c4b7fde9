// hostsim's layer of real files: the project folder, the settings file and
// where saved images go.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imageio.h>

#include "host/host_ops.h"
#include "hostsim/app/image_files.h"
#include "hostsim/engine/run_config.h"
#include "hostsim/files/project_folder.h"
#include "hostsim/files/saved_files.h"
#include "hostsim/ini/settings_file.h"
#include "hostsim/sim/sample_image.h"
#include "hostsim/sim/sim_host.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const hostsim::ChannelOrder kRgba = hostsim::ChannelOrder::rgba();
const hostsim::ImageStore& kFormats = hostsim::image_file_formats();

void write_text(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void add_image(const fs::path& file) {
  fs::create_directories(file.parent_path());
  const hostsim::Problem failed = hostsim::write_rgba_file(file.string(), hostsim::sample_matte(8, 6, kRgba), kRgba);
  ASSERT_FALSE(failed) << failed.text();
}

TEST(ProjectFolder, Layouts) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    const char* layers_file;  // null: none
    std::vector<std::string> want_layers;
    std::vector<int32_t> want_first, want_count;
    const char* want_error;  // part of the error, or null
  };
  const Case cases[] = {
      {"by name", {"b/x1.png", "b/x2.png", "a/y7.tga"}, nullptr, {"a", "b"}, {7, 1}, {1, 2}, nullptr},
      {"by the layers file", {"b/x1.png", "a/y7.png"}, "# top first\nb\na\n", {"b", "a"}, {1, 7}, {1, 1}, nullptr},
      {"a gap", {"a/f1.png", "a/f3.png"}, nullptr, {}, {}, {}, "image 2 is missing"},
      {"two of a number", {"a/f1.png", "a/f01.png"}, nullptr, {}, {}, {}, "two images numbered 1"},
      {"no images", {"a/readme"}, nullptr, {}, {}, {}, "no numbered images"},
      {"white space in a name", {"a b/f1.png"}, nullptr, {}, {}, {}, "white space"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& f : c.files) {
      if (f.ends_with(".png") || f.ends_with(".tga")) add_image(dir.path / f);
      else {
        fs::create_directories((dir.path / f).parent_path());
        write_text(dir.path / f, "text");
      }
    }
    if (c.layers_file) write_text(dir.path / "layers", c.layers_file);
    hostsim::ProjectFolder folder = hostsim::open_project_folder(dir.path.string(), kRgba, kFormats);
    if (c.want_error) {
      EXPECT_NE(folder.error.text().find(c.want_error), std::string::npos) << c.name << ": " << folder.error.text();
      continue;
    }
    ASSERT_EQ(folder.error.text(), "") << c.name;
    ASSERT_EQ(folder.project.layers.size(), c.want_layers.size()) << c.name;
    for (size_t i = 0; i < c.want_layers.size(); ++i) {
      const hostsim::Layer& l = folder.project.layers[i];
      EXPECT_EQ(l.name, c.want_layers[i]) << c.name;
      EXPECT_EQ(l.first_image, c.want_first[i]) << c.name;
      EXPECT_EQ(l.images.size(), static_cast<size_t>(c.want_count[i])) << c.name;
      // Read only when shown.
      EXPECT_FALSE(l.images[0].content.has_value());
      EXPECT_EQ(folder.project.loader(l, l.first_image).width, 8);
    }
  }
  EXPECT_NE(
      hostsim::open_project_folder("/nonexistent/project", kRgba, kFormats).error.text().find("/nonexistent/project"),
      std::string::npos);
}

// A folder of frames is a project of one layer; a file that belongs to no
// sequence, or to a smaller one, is named and left out.
TEST(ProjectFolder, FramesFolderIsOneLayerAndStraysAreNamed) {
  TempDir dir;
  const fs::path shots = dir.path / "shot_010";
  for (const char* f : {"plate.1001.png", "plate.1002.png", "plate.1003.png", "thumb.png", "plate_v2.1001.png"})
    add_image(shots / f);
  const hostsim::ProjectFolder folder = hostsim::open_project_folder(shots.string(), kRgba, kFormats);
  ASSERT_EQ(folder.error.text(), "");
  ASSERT_EQ(folder.project.layers.size(), 1u);
  EXPECT_EQ(folder.project.layers[0].name, "shot_010");
  EXPECT_EQ(folder.project.layers[0].first_image, 1001);
  EXPECT_EQ(folder.project.layers[0].images.size(), 3u);
  EXPECT_EQ(folder.notes,
            (std::vector<std::string>{
                (shots / "plate_v2.1001.png").string() + " is not part of the sequence plate.####.png: left out",
                (shots / "thumb.png").string() + " is not part of the sequence plate.####.png: left out",
            }));
  // A folder with neither says what it wants.
  fs::create_directories(dir.path / "empty");
  EXPECT_NE(
      hostsim::open_project_folder((dir.path / "empty").string(), kRgba, kFormats).error.text().find("numbered frames"),
      std::string::npos);
}

// A viewer's project keeps the images the host gave back, up to its bytes,
// and hands them out again from memory: a file changed on disk since still
// shows as it was read. The image given back longest ago is the first to go,
// without a budget every showing reads the file again, and an image handed
// out and not given back, or given back empty, is read again.
TEST(ProjectFolder, ShownImagesAreKeptUpToTheBudget) {
  TempDir dir;
  const size_t one_image = 8 * 6 * 4;
  struct Case {
    size_t budget;
    int32_t want_first, want_second;  // widths when shown again after both files changed
  };
  for (const Case c : {Case{0, 9, 9}, Case{one_image, 9, 8}, Case{2 * one_image, 8, 8}}) {
    // A folder a case: a file read ahead in one would be taken in the next.
    const fs::path shots = dir.path / ("shot" + std::to_string(c.budget));
    fs::create_directories(shots);
    const auto write_frame = [&](int n, int32_t width) {
      const std::string file = (shots / ("plate." + std::to_string(n) + ".png")).string();
      ASSERT_FALSE(hostsim::write_rgba_file(file, hostsim::sample_matte(width, 6, kRgba), kRgba));
    };
    for (int n = 1; n <= 2; ++n) write_frame(n, 8);
    hostsim::FolderScope scope;
    scope.kept_bytes = c.budget;
    const hostsim::ProjectFolder folder = hostsim::open_project_folder(shots.string(), kRgba, kFormats, {}, scope);
    ASSERT_EQ(folder.error.text(), "");
    const hostsim::Layer& l = folder.project.layers[0];
    for (int32_t n = 1; n <= 2; ++n) {
      hostsim::Image shown = folder.project.loader(l, n);
      EXPECT_EQ(shown.width, 8);
      folder.project.unloader(l, n, std::move(shown));
    }
    for (int n = 1; n <= 2; ++n) write_frame(n, 9);
    EXPECT_EQ(folder.project.loader(l, 2).width, c.want_second) << "budget " << c.budget;
    EXPECT_EQ(folder.project.loader(l, 1).width, c.want_first) << "budget " << c.budget;
    // Handed out above and not given back: read from the file again.
    EXPECT_EQ(folder.project.loader(l, 1).width, 9) << "budget " << c.budget;
    // An empty image given back (a file that could not be read) is not kept.
    folder.project.unloader(l, 1, hostsim::Image{});
    EXPECT_EQ(folder.project.loader(l, 1).width, 9) << "budget " << c.budget;
  }
}

// A name in the layers file is joined to paths when the project is read and
// saved: anything but a plain folder name of the project is refused, with the
// file, the line and the reason.
TEST(ProjectFolder, LayerNamesArePlainFolderNamesOfTheProject) {
  struct Case {
    const char* name;
    std::string layers;
    const char* want;  // after "layers:"
  };
  const Case cases[] = {
      {"a parent folder", "a\n../shared\n", "2: the layer name '../shared' is not a plain folder name"},
      {"the parent itself", "..\n", "1: the layer name '..' names no folder inside the project"},
      {"a subfolder", "a/b\n", "1: the layer name 'a/b' is not a plain folder name"},
      {"a backslash", "a\\b\n", "1: the layer name 'a\\b' is not a plain folder name"},
      {"a NUL byte", std::string("a\0b\n", 4), "1: the layer name 'a\\x00b' has a NUL byte in it"},
      {"listed twice", "a\n# comment\na\n", "3: the layer 'a' is listed twice (first on line 1)"},
      {"a missing folder", "a\nghost\n", "2: the layer folder "},
  };
  for (const Case& c : cases) {
    TempDir dir;
    add_image(dir.path / "project" / "a" / "f1.png");
    add_image(dir.path / "shared" / "f1.png");
    write_text(dir.path / "project" / "layers", c.layers);
    const auto folder = hostsim::open_project_folder((dir.path / "project").string(), kRgba, kFormats);
    const std::string want = (dir.path / "project" / "layers").string() + ":" + c.want;
    EXPECT_EQ(folder.error.text().rfind(want, 0), 0u) << c.name << ": " << folder.error.text();
  }
}

// --save-project writes nothing but its own new folder, copies what the
// session did not change byte for byte, and writes what it changed in the
// original file's name, format and layout.
// Every layout a picture file may have comes in as host pixels in the
// record's channel order: grey stands for all three colours, a missing alpha
// is opaque, 16 bits are cut to 8 and alpha does not darken the colours.
TEST(ImageFiles, EveryChannelLayoutComesInAsHostPixels) {
  struct Case {
    const char* name;
    int channels;
    OIIO::TypeDesc type;
    std::vector<int> stored;  // one pixel, in the file's channel order and type
    uint8_t r, g, b, a;
  };
  const Case cases[] = {
      {"grey", 1, OIIO::TypeDesc::UINT8, {90}, 90, 90, 90, 255},
      {"grey and alpha", 2, OIIO::TypeDesc::UINT8, {90, 30}, 90, 90, 90, 30},
      {"colour", 3, OIIO::TypeDesc::UINT8, {10, 20, 30}, 10, 20, 30, 255},
      {"colour and alpha", 4, OIIO::TypeDesc::UINT8, {10, 20, 30, 0}, 10, 20, 30, 0},
      {"16-bit colour and alpha", 4, OIIO::TypeDesc::UINT16, {2570, 5140, 7710, 65535}, 10, 20, 30, 255},
  };
  const hostsim::ChannelOrder orders[2] = {{{0, 1, 2, 3}}, {{2, 1, 0, 3}}};
  TempDir dir;
  for (const Case& c : cases) {
    const fs::path file = dir.path / (std::string(c.name) + ".png");
    {
      auto out = OIIO::ImageOutput::create(file.string());
      OIIO::ImageSpec header(3, 2, c.channels, c.type);
      if (c.channels == 2 || c.channels == 4) header.alpha_channel = c.channels - 1;
      header.attribute("oiio:UnassociatedAlpha", 1);
      std::vector<uint16_t> wide;
      std::vector<uint8_t> narrow;
      for (int i = 0; i < 6; ++i)
        for (int v : c.stored) {
          wide.push_back(static_cast<uint16_t>(v));
          narrow.push_back(static_cast<uint8_t>(v));
        }
      ASSERT_TRUE(out->open(file.string(), header)) << c.name;
      const void* data = c.type == OIIO::TypeDesc::UINT16 ? static_cast<const void*>(wide.data()) : narrow.data();
      ASSERT_TRUE(out->write_image(c.type, data)) << c.name;
      ASSERT_TRUE(out->close()) << c.name;
    }
    for (const auto& order : orders) {
      hostsim::Problem error;
      const auto image = hostsim::read_image_file(file.string(), order, error);
      ASSERT_TRUE(image) << c.name << ": " << error.text();
      ASSERT_EQ(image->pixels.size(), 6u) << c.name;
      EXPECT_EQ(image->width, 3) << c.name;
      for (uint32_t p : image->pixels) EXPECT_EQ(p, hostsim::host_pixel(order, c.r, c.g, c.b, c.a)) << c.name;
    }
  }
  hostsim::Problem error;
  EXPECT_FALSE(hostsim::read_image_file((dir.path / "missing.png").string(), kRgba, error));
  EXPECT_NE(error.text().find("missing.png"), std::string::npos) << error.text();
}

TEST(SaveProject, WritesOnlyItsOwnFolderAndKeepsUnchangedFiles) {
  TempDir dir;
  const fs::path project = dir.path / "project";
  // Layer a: a 16-bit RGB TIFF, a damaged PNG, an 8-bit RGBA PNG.
  fs::create_directories(project / "a");
  {
    auto out = OIIO::ImageOutput::create("f1.tif");
    OIIO::ImageSpec header(4, 3, 3, OIIO::TypeDesc::UINT16);
    std::vector<uint16_t> pixels(4 * 3 * 3, 40000);
    ASSERT_TRUE(out->open((project / "a" / "f1.tif").string(), header));
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::UINT16, pixels.data()));
    ASSERT_TRUE(out->close());
  }
  write_text(project / "a" / "f2.png", "not a picture");
  add_image(project / "a" / "f3.png");
  struct Case {
    const char* name;
    std::string target;  // under dir
    bool write_first;    // write image 1 into the layer, as the plug-in's write does
  };
  const Case cases[] = {
      {"viewed and an undo point taken", "saved", false},
      {"a trailing slash", "with-slash/", false},
      {"the first image changed", "changed", true},
  };
  // A folder whose name a save's temporary folder once took: never touched.
  fs::create_directories(dir.path / "saved.partial");
  write_text(dir.path / "saved.partial" / "keep", "mine");
  for (const Case& c : cases) {
    hostsim::ProjectFolder folder = hostsim::open_project_folder(project.string(), kRgba, kFormats);
    ASSERT_EQ(folder.error.text(), "");
    hostsim::SimHost host(std::move(folder.project));
    host_command(host.record(), "TV_UPDATEUNDO", nullptr);
    if (c.write_first) {
      hostsim::Image grey = host.destination();
      for (uint32_t& p : grey.pixels) p = 0xFF7F7F7Fu;
      std::copy(grey.pixels.begin(), grey.pixels.end(), host.record().destination->pixels);
    }
    for (const char* step : {"TV_Layerimage 2", "TV_Layerimage 3", "TV_Layerimage 1"})
      host_command(host.record(), step, nullptr);
    const fs::path target = dir.path / c.target;
    ASSERT_EQ(
        hostsim::save_project_folder(host.committed_project(), folder, target.string(), kRgba, kFormats, "png").text(),
        "")
        << c.name;
    ASSERT_TRUE(fs::is_directory(dir.path / fs::path(c.target).lexically_normal())) << c.name;
    const fs::path layer = dir.path / fs::path(c.target).lexically_normal() / "a";
    EXPECT_EQ(read_text(layer / "f2.png"), "not a picture") << c.name;
    EXPECT_EQ(read_text(layer / "f3.png"), read_text(project / "a" / "f3.png")) << c.name;
    if (!c.write_first) {
      EXPECT_EQ(read_text(layer / "f1.tif"), read_text(project / "a" / "f1.tif")) << c.name;
    } else {
      OIIO::ImageBuf written;
      ASSERT_TRUE(written.init_spec((layer / "f1.tif").string(), 0, 0)) << c.name;
      EXPECT_EQ(written.nativespec().nchannels, 3) << c.name;
      EXPECT_EQ(written.nativespec().format, OIIO::TypeDesc::UINT16) << c.name;
      EXPECT_FALSE(fs::exists(layer / "f1.png")) << c.name;
      // The grey the write left, 127 in every channel, not the original's 40000.
      std::vector<uint16_t> samples(4 * 3 * 3);
      ASSERT_TRUE(written.get_pixels(OIIO::ROI::All(), OIIO::TypeDesc::UINT16, samples.data())) << c.name;
      for (const uint16_t v : samples) EXPECT_EQ(v, 127 * 257) << c.name;
      EXPECT_NE(read_text(layer / "f1.tif"), read_text(project / "a" / "f1.tif")) << c.name;
    }
  }
  // Nothing beside the saves but the folder that was there; no temporary left.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"changed", "project", "saved", "saved.partial", "with-slash"}));
  EXPECT_EQ(read_text(dir.path / "saved.partial" / "keep"), "mine");
  // An existing target is refused.
  hostsim::ProjectFolder again = hostsim::open_project_folder(project.string(), kRgba, kFormats);
  EXPECT_NE(hostsim::save_project_folder(again.project, again, (dir.path / "saved").string(), kRgba, kFormats, "png")
                .text()
                .find("will not replace"),
            std::string::npos);
}

TEST(SettingsFile, RoundTripKeepsEveryByte) {
  TempDir dir;
  const std::string file = (dir.path / "settings.ini").string();
  hostsim::SettingsStore store;
  store["mattelens"]["path"] = "c:\\caf\xE9\\r\xE9sultat";
  store["mattelens"]["name"] = " padded name ";
  store["mattelens"]["start"] = "-12";
  store["multilanguage"]["prefered"] =
      "fran\xE7"
      "ais";
  store["mattelens"]["two lines"] = "first\nsecond";
  ASSERT_EQ(hostsim::save_settings_file(file, store).text(), "");
  const hostsim::SettingsLoad loaded = hostsim::load_settings_file(file);
  EXPECT_EQ(loaded.warning, "");
  EXPECT_EQ(loaded.store, store);
  EXPECT_FALSE(fs::exists(file + ".tmp"));
}

TEST(SettingsFile, DamagedFilesAreSetAsideWhatCanBeReadIsKept) {
  struct Case {
    const char* name;
    std::string text;
    bool damaged;
    const char* key;
    const char* value;  // null: absent
  };
  const Case cases[] = {
      {"sound", "[mattelens]\nstart = 5\n; note\n", false, "start", "5"},
      {"garbage line", "[mattelens]\nstart = 5\nthis is not a setting\n", true, "start", "5"},
      {"NUL byte", std::string("[mattelens]\nstart = 5\n\0end = 9\n", 30), true, "end", nullptr},
      {"cut in a section name", "[mattelens]\nstart = 5\n[multil", true, "start", "5"},
      {"empty", "", false, "start", nullptr},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path file = dir.path / "settings.ini";
    write_text(file, c.text);
    const hostsim::SettingsLoad loaded = hostsim::load_settings_file(file.string());
    EXPECT_EQ(!loaded.warning.empty(), c.damaged) << c.name;
    EXPECT_EQ(fs::exists(file.string() + ".bad"), c.damaged) << c.name;
    EXPECT_EQ(fs::exists(file), !c.damaged) << c.name;
    auto section = loaded.store.find("mattelens");
    const bool has = section != loaded.store.end() && section->second.count(c.key);
    EXPECT_EQ(has, c.value != nullptr) << c.name;
    if (has && c.value) {
      EXPECT_EQ(section->second.at(c.key), c.value) << c.name;
    }
  }
}

// Cut at every byte, a file loses at most the line it was cut in.
TEST(SettingsFile, TruncatedAtAnyByte) {
  const std::string whole = "[mattelens]\npath = c:\\renders\nstart = 12\n[multilanguage]\nprefered = english\n";
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    const std::string text = whole.substr(0, cut);
    const hostsim::SettingsText parsed = hostsim::parse_settings_text(text);
    if (cut >= whole.find("start")) {
      EXPECT_EQ(parsed.store.at("mattelens").at("path"), "c:\\renders") << cut;
    }
    if (cut >= whole.find("[multi")) {
      EXPECT_EQ(parsed.store.at("mattelens").at("start"), "12") << cut;
    }
    // Before a line begins its key is not there; a line cut short keeps at
    // most the part of its value that was written, never more or another.
    const std::map<std::string, std::pair<std::string, std::string>> keys = {
        {"path", {"mattelens", "c:\\renders"}},
        {"start", {"mattelens", "12"}},
        {"prefered", {"multilanguage", "english"}}};
    for (const auto& [key, where] : keys) {
      const auto& [section, value] = where;
      const auto sec = parsed.store.find(section);
      const bool present = sec != parsed.store.end() && sec->second.count(key) != 0;
      if (cut <= whole.find(key)) {
        EXPECT_FALSE(present) << key << " at cut " << cut;
      }
      if (present) {
        EXPECT_EQ(value.rfind(sec->second.at(key), 0), 0u) << key << " at cut " << cut;
      }
    }
  }
  // The whole text: the last line too.
  const hostsim::SettingsText parsed = hostsim::parse_settings_text(whole);
  EXPECT_FALSE(parsed.damaged);
  ASSERT_EQ(parsed.store.count("multilanguage"), 1u);
  EXPECT_EQ(parsed.store.at("multilanguage").at("prefered"), "english");
}

TEST(SettingsFile, VeryLongLinesAndGarbage) {
  const std::string value(1 << 20, 'v');
  const hostsim::SettingsText parsed = hostsim::parse_settings_text("[mattelens]\nname = " + value + "\n");
  EXPECT_FALSE(parsed.damaged);
  EXPECT_EQ(parsed.store.at("mattelens").at("name"), value);
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 37 + 11) % 256);
  EXPECT_TRUE(hostsim::parse_settings_text(garbage).damaged);
}

// The write of the new text fails part way: a file-size limit of a few
// bytes, which holds for root too, and its signal ignored so that the write
// itself reports it.
TEST(SettingsFile, FailedWriteLeavesTheOldFileWhole) {
  TempDir dir;
  const fs::path file = dir.path / "settings.ini";
  write_text(file, "[mattelens]\nstart = 5\n");
  hostsim::SettingsStore store;
  store["mattelens"]["start"] = "99";
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 8;
  void (*const old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const hostsim::Problem error = hostsim::save_settings_file(file.string(), store);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_NE(error.text(), "");
  EXPECT_EQ(read_text(file), "[mattelens]\nstart = 5\n");
  // No temporary is left beside it.
  for (const auto& entry : fs::directory_iterator(dir.path))
    EXPECT_TRUE(entry.path().filename() == "settings.ini" || entry.path().filename() == "settings.ini.lock")
        << entry.path();
}

TEST(SettingsFile, FailedRenameLeavesTheOldFileWhole) {
  // A folder where the file should be: the write goes to the side, the rename fails.
  TempDir dir;
  const fs::path file = dir.path / "settings.ini";
  fs::create_directories(file / "inside");
  hostsim::SettingsStore store;
  store["mattelens"]["start"] = "99";
  EXPECT_NE(hostsim::save_settings_file(file.string(), store).text(), "");
  EXPECT_TRUE(fs::is_directory(file / "inside"));
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

// A settings file that is a link is written where the link points, and a
// file keeps its permission bits.
TEST(SettingsFile, LinksAndPermissionsAreKept) {
  TempDir dir;
  hostsim::SettingsStore store;
  store["mattelens"]["start"] = "7";
  const fs::path real = dir.path / "real.ini", link = dir.path / "link.ini";
  write_text(real, "[mattelens]\nstart = 1\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real.ini", link);
  ASSERT_EQ(hostsim::save_settings_file(link.string(), store).text(), "");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(hostsim::load_settings_file(real.string()).store, store);
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // Nothing is left beside it but the lock.
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(dir.path)) entries += entry.path().filename() != "real.ini.lock";
  EXPECT_EQ(entries, 2u);
}

TEST(SavedFiles, NamesStayInsideTheOutputFolder) {
  struct Case {
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"c:\\anim\\frame00010", "out/c/anim/frame00010.png"}, {"c:\\frame00000", "out/c/frame00000.png"},
      {"..\\..\\etc\\passwd", "out/etc/passwd.png"},         {"/abs/path\\x00001", "out/abs/path/x00001.png"},
      {"d:\\.\\a\\\\b00001", "out/d/a/b00001.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(hostsim::saved_file_path("out", c.name, "png"), c.want) << c.name;
}

}  // namespace

namespace {

// docs/hostsim.md lists the exit statuses as the program's one table has them.
TEST(ExitStatuses, TheDocsTableIsTheProgramsTable) {
  std::ifstream in(std::string(MATTELENS_SOURCE_DIR) + "/docs/hostsim.md");
  const std::string doc{std::istreambuf_iterator<char>(in), {}};
  std::string table;
  for (const hostsim::ExitStatusWords& s : hostsim::exit_statuses())
    table += "| " + std::to_string(s.status) + " | " + s.words + " |\n";
  EXPECT_NE(doc.find("|---|---|\n" + table + "\n"), std::string::npos) << "docs/hostsim.md should hold:\n" << table;
}

}  // namespace
