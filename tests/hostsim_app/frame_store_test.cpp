// The frame store: the usual PNG frames and views through libspng, with the
// image library (here a store that counts its calls) left alone for them,
// and everything else handed to it; the pipeline's buffers going round.
#include "hostsim/app/frame_store.h"

#include <gtest/gtest.h>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imageio.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>

#include "hostsim/app/image_files.h"
#include "hostsim/sim/sample_image.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const hostsim::ChannelOrder kRgba = hostsim::ChannelOrder::rgba();

// The image library's store, counting what is asked of it.
struct CountingStore : hostsim::ImageStore {
  mutable int reads = 0, writes = 0;
  std::optional<hostsim::Image> read(const std::string& path, const hostsim::ChannelOrder& order,
                                     const hostsim::ReadChoice& choice, hostsim::ImageFacts* facts,
                                     hostsim::Problem& problem) const override {
    ++reads;
    return hostsim::plain_image_formats().read(path, order, choice, facts, problem);
  }
  hostsim::Problem write_rgba(const std::string&, const hostsim::Image&, const hostsim::ChannelOrder&) const override {
    return {};
  }
  hostsim::Problem write_grey(const std::string& path, const hostsim::Image& image) const override {
    ++writes;
    return hostsim::plain_image_formats().write_grey(path, image);
  }
  hostsim::Problem write_like(const std::string&, const hostsim::Image&, const hostsim::ChannelOrder&,
                              const std::string&) const override {
    return {};
  }
  bool can_write(const std::string&) const override { return true; }
};

// A PNG of the sample matte in the given channels and depth, through the
// image library; stored, its pixels are left uncompressed in the zlib stream.
void write_png(const fs::path& file, const hostsim::Image& image, int channels, OIIO::TypeDesc type,
               bool stored = false) {
  std::vector<float> samples;
  for (const uint32_t pixel : image.pixels) {
    const auto rgba = hostsim::rgba_of(pixel, kRgba);
    for (int c = 0; c < channels; ++c)
      samples.push_back(rgba[static_cast<size_t>(channels == 2 && c == 1 ? 3 : c)] / 255.0f);
  }
  auto out = OIIO::ImageOutput::create(file.string());
  OIIO::ImageSpec header(image.width, image.height, channels, type);
  if (channels == 4 || channels == 2) header.attribute("oiio:UnassociatedAlpha", 1);
  if (stored) header.attribute("png:compressionLevel", 0);
  ASSERT_TRUE(out && out->open(file.string(), header) && out->write_image(OIIO::TypeDesc::FLOAT, samples.data()) &&
              out->close());
}

// The RGBA file's 8-bit samples, pixels of them, as the image library's own reader gives them.
std::vector<uint8_t> library_samples(const fs::path& file, size_t pixels) {
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto in = OIIO::ImageInput::open(file.string(), &config);
  std::vector<uint8_t> samples(pixels * 4);
  if (!in || !in->read_image(0, 0, 0, 4, OIIO::TypeDesc::UINT8, samples.data())) return {};
  return samples;
}

TEST(FrameStore, ReadsTheUsualPngItselfAndHandsEveryOtherFileOn) {
  struct Case {
    const char* name;
    int channels;
    OIIO::TypeDesc type;
    int library_reads;
  };
  const Case cases[] = {
      {"8-bit RGBA", 4, OIIO::TypeDesc::UINT8, 0},
      {"16-bit RGBA", 4, OIIO::TypeDesc::UINT16, 1},
      {"grey and alpha", 2, OIIO::TypeDesc::UINT8, 1},
      {"RGB, no alpha", 3, OIIO::TypeDesc::UINT8, 1},
  };
  TempDir dir;
  const hostsim::Image matte = hostsim::sample_matte(37, 21, kRgba);
  for (const Case& c : cases) {
    const fs::path file = dir.path / (std::string(c.name) + ".png");
    write_png(file, matte, c.channels, c.type);
    CountingStore library;
    const hostsim::FrameStore store(library, 2);
    hostsim::Problem problem;
    hostsim::ImageFacts facts, library_facts;
    const auto read = store.read(file.string(), kRgba, {}, &facts, problem);
    ASSERT_TRUE(read) << c.name << ": " << problem.text();
    EXPECT_EQ(library.reads, c.library_reads) << c.name;
    // What the image library reads of the same file, facts and all.
    const auto wanted = hostsim::read_image_file(file.string(), kRgba, {}, &library_facts, problem);
    ASSERT_TRUE(wanted);
    EXPECT_EQ(*read, *wanted) << c.name;
    if (c.library_reads == 0) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(read->pixels.data());
      EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + read->pixels.size() * 4),
                library_samples(file, read->pixels.size()))
          << c.name;
    }
    EXPECT_EQ(facts.has_alpha, library_facts.has_alpha) << c.name;
    EXPECT_EQ(facts.alpha_channel, library_facts.alpha_channel) << c.name;
    EXPECT_EQ(facts.width, 37);
    EXPECT_EQ(facts.height, 21);
  }
}

TEST(FrameStore, AFileCutShortDamagedOrNoPngFailsNamingItself) {
  TempDir dir;
  const fs::path whole = dir.path / "whole.png", cut = dir.path / "cut.png", other = dir.path / "other.png";
  const fs::path damaged = dir.path / "damaged.png";
  write_png(whole, hostsim::sample_matte(64, 64, kRgba), 4, OIIO::TypeDesc::UINT8);
  std::ifstream in(whole, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  std::ofstream(other, std::ios::binary) << "not a picture at all";
  // One bit flipped in a pixel of a stored stream: it still inflates, to
  // other pixels, so only a sum can tell. The stream's own is not checked,
  // the chunk's CRC is.
  write_png(damaged, hostsim::sample_matte(64, 64, kRgba), 4, OIIO::TypeDesc::UINT8, true);
  std::ifstream stored_in(damaged, std::ios::binary);
  std::string flipped(std::istreambuf_iterator<char>(stored_in), {});
  const size_t idat = flipped.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  const size_t pixel = idat + 4 + 2 + 5 + 1 + 4 * 10;  // past zlib's header, the block's, row 0's filter byte
  flipped[pixel] = static_cast<char>(flipped[pixel] ^ 0x10);
  std::ofstream(damaged, std::ios::binary) << flipped;
  for (const fs::path& file : {cut, other, damaged}) {
    CountingStore library;
    const hostsim::FrameStore store(library, 2);
    hostsim::Problem problem;
    EXPECT_FALSE(store.read(file.string(), kRgba, {}, nullptr, problem)) << file;
    EXPECT_NE(problem.text().find("cannot read image " + file.string() + ": "), std::string::npos) << problem.text();
  }
}

TEST(FrameStore, WritesPngViewsItselfAndOtherFormatsThroughTheLibrary) {
  TempDir dir;
  CountingStore library;
  const hostsim::FrameStore store(library, 2);
  hostsim::Image view = hostsim::sample_matte(17, 9, kRgba);    // sixteen pixels at a time, and the rest
  for (uint32_t& p : view.pixels) p = (p >> 24) * 0x01010101u;  // a grey view: its level in every byte
  for (const char* name : {"v.png", "v.PNG", "v.tif"}) {
    ASSERT_FALSE(store.write_grey((dir.path / name).string(), view));
    hostsim::Problem problem;
    const auto back = hostsim::read_image_file((dir.path / name).string(), kRgba, problem);
    ASSERT_TRUE(back) << problem.text();
    for (size_t i = 0; i < view.pixels.size(); ++i) ASSERT_EQ(back->pixels[i] & 0xFF, view.pixels[i] & 0xFF) << name;
  }
  EXPECT_EQ(library.writes, 1);
  EXPECT_TRUE(store.can_write("png"));
}

TEST(FrameStore, APictureLetGoTakesTheNextFrame) {
  TempDir dir;
  const hostsim::Image matte = hostsim::sample_matte(40, 30, kRgba);
  for (const char* name : {"a.png", "b.png"}) write_png(dir.path / name, matte, 4, OIIO::TypeDesc::UINT8);
  CountingStore library;
  const hostsim::FrameStore store(library, 2);
  hostsim::Problem problem;
  auto first = store.read((dir.path / "a.png").string(), kRgba, {}, nullptr, problem);
  ASSERT_TRUE(first);
  const uint32_t* memory = first->pixels.data();
  store.recycle(std::move(*first));
  const auto second = store.read((dir.path / "b.png").string(), kRgba, {}, nullptr, problem);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->pixels.data(), memory);
  EXPECT_EQ(*second, matte);
}

// A thumbnail's PNG, out of its data URI, as the image library decodes it:
// three bytes a pixel, with its size.
struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
Decoded decoded_thumbnail(const std::string& uri) {
  constexpr std::string_view kPrefix = "data:image/png;base64,";
  if (uri.compare(0, kPrefix.size(), kPrefix) != 0) return {};
  std::vector<unsigned char> png(uri.size());
  const int n = EVP_DecodeBlock(png.data(), reinterpret_cast<const unsigned char*>(uri.data() + kPrefix.size()),
                                static_cast<int>(uri.size() - kPrefix.size()));
  if (n < 0) return {};
  png.resize(static_cast<size_t>(n));
  OIIO::Filesystem::IOMemReader memory(png.data(), png.size());
  OIIO::ImageBuf picture("thumbnail.png", 0, 0, nullptr, nullptr, &memory);
  if (!picture.read(0, 0, true, OIIO::TypeDesc::UINT8) || picture.nchannels() != 3) return {};
  Decoded d{picture.roi().width(), picture.roi().height(), {}};
  d.rgb.resize(static_cast<size_t>(d.width * d.height * 3));
  if (!picture.get_pixels(picture.roi(), OIIO::TypeDesc::UINT8, d.rgb.data())) return {};
  return d;
}

// Thumbnails are made without the image library: the store it is given is
// never asked (its own thumbnail is empty), and the picture is the image's
// nearest pixels, in either host channel order, never scaled up.
TEST(FrameStore, MakesThumbnailsOfNearestPixelsItself) {
  struct Case {
    int32_t width, height, max_width, thumb_width, thumb_height;
    const char* order;
  };
  for (const Case& c :
       {Case{480, 300, 160, 160, 100, "rgba"}, Case{97, 61, 160, 97, 61, "bgra"}, Case{1000, 3, 160, 160, 1, "rgba"}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.order);
    const auto order = *hostsim::ChannelOrder::parse(c.order);
    hostsim::Image image{c.width, c.height, {}};
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x)
        image.pixels.push_back(hostsim::host_pixel(order, static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                                   static_cast<uint8_t>(x ^ y), 255));
    CountingStore library;
    const hostsim::FrameStore store(library, 2);
    const Decoded d = decoded_thumbnail(store.thumbnail(image, order, c.max_width));
    ASSERT_EQ(d.width, c.thumb_width);
    ASSERT_EQ(d.height, c.thumb_height);
    for (int32_t y = 0; y < d.height; ++y)
      for (int32_t x = 0; x < d.width; ++x) {
        const int32_t from_x = x * c.width / d.width, from_y = y * c.height / d.height;
        const uint8_t* p = &d.rgb[static_cast<size_t>((y * d.width + x) * 3)];
        ASSERT_EQ(p[0], static_cast<uint8_t>(from_x)) << x << "," << y;
        ASSERT_EQ(p[1], static_cast<uint8_t>(from_y)) << x << "," << y;
        ASSERT_EQ(p[2], static_cast<uint8_t>(from_x ^ from_y)) << x << "," << y;
      }
  }
  const hostsim::FrameStore store(hostsim::plain_image_formats(), 2);
  EXPECT_EQ(store.thumbnail(hostsim::Image{}, kRgba, 160), "");
}

}  // namespace
