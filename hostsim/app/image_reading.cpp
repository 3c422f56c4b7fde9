#include "hostsim/app/image_reading.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <unistd.h>
#include <filesystem>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>

#include "hostsim/app/png_decoding.h"

namespace hostsim {

namespace {

using OIIO::TypeDesc;
// What OpenImageIO reads of a file before its pixels: sizes, windows, channels.
using Header = OIIO::ImageSpec;

bool same_letters(const std::string& a, const char* b) {
  const std::string want(b);
  return a.size() == want.size() && std::equal(a.begin(), a.end(), want.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// "beauty.A": its layer "beauty." and its own name "A".
std::string layer_of(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(0, dot + 1);
}
std::string own_name(const std::string& name) { return name.substr(layer_of(name).size()); }

int channel_named(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

bool is_alpha_name(const std::string& name) { return same_letters(name, "A") || same_letters(name, "alpha"); }

// A channel named as alpha: plain first (A, alpha), then after a layer's name.
int alpha_by_name(const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); ++i)
    if (is_alpha_name(names[i])) return static_cast<int>(i);
  for (size_t i = 0; i < names.size(); ++i)
    if (is_alpha_name(own_name(names[i]))) return static_cast<int>(i);
  return -1;
}

std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

std::optional<ChannelChoice> choose_channels(const std::vector<std::string>& names, int declared_alpha,
                                             const ReadChoice& choice, Problem& problem) {
  ChannelChoice c;
  const int count = static_cast<int>(names.size());
  if (!choice.alpha_channel.empty()) {
    c.alpha = channel_named(names, choice.alpha_channel);
    if (c.alpha < 0) {
      problem = {"", "has no channel '" + choice.alpha_channel + "' (its channels: " + listed(names) + ")"};
      return std::nullopt;
    }
  } else {
    c.alpha = declared_alpha >= 0 && declared_alpha < count ? declared_alpha : alpha_by_name(names);
  }
  const std::string layer = c.alpha >= 0 ? layer_of(names[static_cast<size_t>(c.alpha)]) : std::string();
  c.red = channel_named(names, layer + "R");
  c.green = channel_named(names, layer + "G");
  c.blue = channel_named(names, layer + "B");
  if (c.red >= 0 && c.green >= 0 && c.blue >= 0) return c;
  std::vector<int> others;
  for (int i = 0; i < count; ++i)
    if (i != c.alpha) others.push_back(i);
  if (others.size() >= 3) {
    c.red = others[0], c.green = others[1], c.blue = others[2];
  } else {
    c.red = c.green = c.blue = others.empty() ? -1 : others[0];
  }
  return c;
}

uint8_t level_of_float(float value) {
  if (!(value > 0.0f)) return 0;  // NaN and everything at or below 0
  if (value >= 1.0f) return 255;
  // In double, where a float times 255 is exact: in float the product rounds,
  // and a value just below a half level came out a level high.
  return static_cast<uint8_t>(std::floor(static_cast<double>(value) * 255.0 + 0.5));
}

uint8_t level_of_16bit(uint16_t value) {
  // round(v / 257), in whole numbers.
  return static_cast<uint8_t>((2u * value + 257u) / 514u);
}

namespace {

// The display window: the picture the host shows.
struct Window {
  int64_t x, y, width, height;
};

Window display_of(const Header& h) {
  if (h.full_width > 0 && h.full_height > 0) return {h.full_x, h.full_y, h.full_width, h.full_height};
  return {h.x, h.y, h.width, h.height};
}

std::atomic<int64_t> g_memory_bound{0};

// The memory one picture may take: the machine's, or the bound set below it.
int64_t memory_for_a_picture() {
  int64_t memory = static_cast<int64_t>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
  if (const int64_t bound = g_memory_bound.load(); bound > 0 && (memory <= 0 || bound < memory)) memory = bound;
  return memory;
}

// The decoders' own limits, so that a header declaring a picture too large
// is refused before they allocate for it: channels as for a render, the
// uncompressed pixels within the memory above.
void limit_the_decoders() {
  OIIO::attribute("limits:channels", 1024);
  const int64_t memory = memory_for_a_picture();
  if (memory > 0) OIIO::attribute("limits:imagesize_MB", static_cast<int>(std::min<int64_t>(memory >> 20, 1 << 30)));
}

// Why a header cannot be read into memory, or empty.
std::string size_problem(const Header& h, int64_t sample_bytes, int64_t channels) {
  const Window d = display_of(h);
  if (h.width <= 0 || h.height <= 0 || h.nchannels <= 0 || d.width <= 0 || d.height <= 0) return "it holds no pixels";
  if (h.width > kLargestSide || h.height > kLargestSide || d.width > kLargestSide || d.height > kLargestSide)
    return "it declares " + std::to_string(std::max<int64_t>(h.width, d.width)) + " x " +
           std::to_string(std::max<int64_t>(h.height, d.height)) + " pixels, more than " +
           std::to_string(kLargestSide) + " a side";
  const int64_t needed = d.width * d.height * 4 + int64_t{h.width} * h.height * channels * sample_bytes;
  const int64_t memory = memory_for_a_picture();
  if (memory > 0 && needed > memory)
    return "it needs " + std::to_string(needed >> 20) + " MiB, more than the " + std::to_string(memory >> 20) +
           " MiB it may take";
  return {};
}

// What a sample is read as: 8 and 16 bits as they are, everything else as float.
TypeDesc sample_type(const Header& h) {
  bool same = true;
  for (const TypeDesc& t : h.channelformats) same = same && t == h.format;
  if (same && h.format == TypeDesc::UINT8) return TypeDesc::UINT8;
  if (same && h.format == TypeDesc::UINT16) return TypeDesc::UINT16;
  return TypeDesc::FLOAT;
}

template <typename Sample>
uint8_t level(Sample s) {
  if constexpr (sizeof(Sample) == 1) return s;
  else if constexpr (sizeof(Sample) == 2) return level_of_16bit(s);
  else return level_of_float(s);
}

// Each pixel of the data window that lies in the display window: put(the
// pixel's index in the display window, its samples).
template <typename Sample, typename Put>
void place_each(const Sample* samples, int count, const Header& h, Put put) {
  const Window d = display_of(h);
  for (int64_t y = 0; y < h.height; ++y) {
    const int64_t to_y = h.y + y - d.y;
    if (to_y < 0 || to_y >= d.height) continue;
    for (int64_t x = 0; x < h.width; ++x) {
      const int64_t to_x = h.x + x - d.x;
      if (to_x < 0 || to_x >= d.width) continue;
      put(static_cast<size_t>(to_y * d.width + to_x), &samples[static_cast<size_t>((y * h.width + x) * count)]);
    }
  }
}

// The samples of the data window, channels first to last, placed in the
// display window as host pixels; transparent where there is no data.
template <typename Sample>
void place(const Sample* samples, int first, int count, const ChannelChoice& c, const Header& h,
           const ChannelOrder& order, Image& image) {
  auto at = [&](const Sample* p, int channel) -> uint8_t { return channel < 0 ? 0 : level(p[channel - first]); };
  place_each(samples, count, h, [&](size_t i, const Sample* p) {
    image.pixels[i] =
        host_pixel(order, at(p, c.red), at(p, c.green), at(p, c.blue), c.alpha < 0 ? 255 : at(p, c.alpha));
  });
}

// The channels read, from the first the choice takes to its last: the first
// and their count (0 for none).
std::pair<int, int> channel_span(const ChannelChoice& c, int channels) {
  int first = channels, last = -1;
  for (const int ch : {c.red, c.green, c.blue, c.alpha})
    if (ch >= 0) first = std::min(first, ch), last = std::max(last, ch);
  return {first, last < first ? 0 : last - first + 1};
}

// The samples are decoded into scratch, a buffer kept from one frame to the next.
template <typename Sample>
bool read_into(OIIO::ImageInput& in, const Header& h, TypeDesc type, int first, int count, const ChannelChoice& c,
               const ChannelOrder& order, Image& image, std::vector<uint8_t>& scratch) {
  scratch.resize(static_cast<size_t>(int64_t{h.width} * h.height * count) * sizeof(Sample));
  Sample* samples = reinterpret_cast<Sample*>(scratch.data());
  if (!in.read_image(0, 0, first, first + count, type, samples)) return false;
  place(samples, first, count, c, h, order, image);
  return true;
}

ImageFacts facts_of(const Header& h, const ChannelChoice& c) {
  const Window d = display_of(h);
  ImageFacts f;
  f.has_alpha = c.alpha >= 0;
  if (f.has_alpha) f.alpha_channel = h.channel_name(c.alpha);
  f.width = static_cast<int32_t>(d.width);
  f.height = static_cast<int32_t>(d.height);
  return f;
}

// The channels of a header, and why they cannot be chosen in why.
std::optional<ChannelChoice> choice_for(const Header& h, const ReadChoice& choice, std::string& why) {
  std::vector<std::string> names;
  for (int i = 0; i < h.nchannels; ++i) names.push_back(h.channel_name(i));
  Problem problem;
  auto c = choose_channels(names, h.alpha_channel, choice, problem);
  why = problem.reason;
  return c;
}

// A signed 32-bit number of an OpenEXR header, least significant byte first.
bool read_int32(std::istream& in, int64_t& value) {
  unsigned char b[4] = {};
  if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
  value = static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
  return true;
}

// A box2i window of an OpenEXR header, read where in stands: its sides must
// be 1 to kLargestSide pixels. Empty when they are.
std::string window_problem(std::istream& in, const std::string& name) {
  int64_t v[4] = {};
  for (int64_t& value : v)
    if (!read_int32(in, value)) return "its header is cut short";
  const int64_t width = v[2] - v[0] + 1, height = v[3] - v[1] + 1;
  if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
    return "its header's " + name + " declares " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than " + std::to_string(kLargestSide) + " a side";
  return {};
}

// The bytes the decoder reads for a value of one of its own fixed-size types,
// whatever size the header declares; 0 for a type it reads at the declared
// size (a channel list and a preview are walked apart).
int64_t exr_fixed_size(const std::string& type) {
  static const std::map<std::string, int64_t> sizes = {{"box2i", 16},
                                                       {"box2f", 16},
                                                       {"chromaticities", 32},
                                                       {"compression", 1},
                                                       {"deepImageState", 1},
                                                       {"double", 8},
                                                       {"envmap", 1},
                                                       {"float", 4},
                                                       {"int", 4},
                                                       {"keycode", 28},
                                                       {"lineOrder", 1},
                                                       {"m33f", 36},
                                                       {"m33d", 72},
                                                       {"m44f", 64},
                                                       {"m44d", 128},
                                                       {"rational", 8},
                                                       {"tiledesc", 9},
                                                       {"timecode", 8},
                                                       {"v2i", 8},
                                                       {"v2f", 8},
                                                       {"v2d", 16},
                                                       {"v3i", 12},
                                                       {"v3f", 12},
                                                       {"v3d", 24}};
  const auto it = sizes.find(type);
  return it == sizes.end() ? 0 : it->second;
}

// Whether a channel list, read from where in stands as the decoder reads it
// (each channel a name, its null and 16 bytes; a null ends the list), ends
// where its declared size says: the decoder goes on from where the list
// ended, whatever the size.
bool channel_list_fits(std::istream& in, int64_t size) {
  const std::streamoff end = in.tellg() + static_cast<std::streamoff>(size);
  for (;;) {
    std::string name;
    if (!std::getline(in, name, '\0') || in.tellg() > end) return false;
    if (name.empty()) return in.tellg() == end;
    if (!in.seekg(16, std::ios::cur) || in.tellg() > end) return false;
  }
}

// Whether a preview, read from where in stands (its width, its height, then
// four bytes a pixel, allocated at that size), holds as many bytes as its
// declared size says.
bool preview_fits(std::istream& in, int64_t size) {
  int64_t width = 0, height = 0;
  if (size < 8 || !read_int32(in, width) || !read_int32(in, height)) return false;
  const auto w = uint64_t{static_cast<uint32_t>(width)}, h = uint64_t{static_cast<uint32_t>(height)};
  if (!in.seekg(size - 8, std::ios::cur)) return false;
  const auto pixel_bytes = static_cast<uint64_t>(size - 8);
  return w == 0 || h == 0 ? pixel_bytes == 0 : pixel_bytes % (4 * w) == 0 && pixel_bytes / (4 * w) == h;
}

// An OpenEXR header is a list of attributes, each a name, a type and the
// size of its value; the decoder allocates each value at its declared size,
// and sizes its tables by the windows, before it reads further. A size
// beyond what the file holds, or a window beyond the bound, is refused
// here, so that a damaged header cannot make it allocate gigabytes or spend
// minutes. Empty when the file is no OpenEXR file or its header fits.
std::string exr_sizes_problem(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char start[8] = {};
  if (!in.read(reinterpret_cast<char*>(start), 8) || start[0] != 0x76 || start[1] != 0x2f || start[2] != 0x31 ||
      start[3] != 0x01)
    return {};
  in.seekg(0, std::ios::end);
  const int64_t file_size = static_cast<int64_t>(in.tellg());
  in.seekg(8);
  const bool multipart = (start[5] & 0x10) != 0;
  for (int headers = 0; headers < 1024; ++headers) {
    for (int attributes = 0;; ++attributes) {
      std::string name, type;
      if (!std::getline(in, name, '\0')) return "its header is cut short";
      if (name.empty()) break;
      if (attributes > 4096 || !std::getline(in, type, '\0')) return "its header is damaged";
      int64_t size = 0;
      if (!read_int32(in, size)) return "its header is cut short";
      if (size < 0 || size > file_size - static_cast<int64_t>(in.tellg()))
        return "its header's attribute " + name + " declares " + std::to_string(size) +
               " bytes, more than the file holds";
      if (const int64_t fixed = exr_fixed_size(type); fixed != 0 && fixed != size)
        return "its header's attribute " + name + " declares " + std::to_string(size) + " bytes, where a " + type +
               " holds " + std::to_string(fixed);
      if (type == "chlist" || type == "preview") {
        if (!(type == "chlist" ? channel_list_fits(in, size) : preview_fits(in, size)))
          return "its header's attribute " + name + " does not hold the " + std::to_string(size) + " bytes it declares";
        continue;
      }
      if (type == "box2i" && (name == "dataWindow" || name == "displayWindow")) {
        if (std::string why = window_problem(in, name); !why.empty()) return why;
        continue;
      }
      in.seekg(size, std::ios::cur);
    }
    if (!multipart || in.peek() == 0) return {};
  }
  return {};
}

// A file opened, with the header its opening read; the input is null, with
// why set, when it cannot be opened.
struct Input {
  std::unique_ptr<OIIO::Filesystem::IOProxy> file;  // what the reader reads, when it reads through one
  std::unique_ptr<OIIO::ImageInput> in;
  Header header;
};

Input open_input(const std::string& path, std::string& why) {
  static const bool limited = (limit_the_decoders(), true);
  (void)limited;
  // Pixels stay as stored: colour not multiplied by alpha, as the host keeps them.
  Header config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  // The reader is chosen by the extension alone and reads the file opened
  // here: the library takes a '?' in a name it is given for the start of
  // arguments, and a frame may be named so.
  const std::string extension = std::filesystem::path(path).extension().string();
  Input opened{std::make_unique<OIIO::Filesystem::IOFile>(path, OIIO::Filesystem::IOProxy::Read), nullptr, Header()};
  if (opened.file->mode() != OIIO::Filesystem::IOProxy::Read) return why = "cannot open the file", Input{};
  opened.in =
      OIIO::ImageInput::create(extension.empty() ? path : "frame" + extension, false, &config, opened.file.get());
  if (!opened.in) return why = OIIO::geterror(), Input{};
  if (!opened.in->open(path, opened.header, config)) return why = opened.in->geterror(), Input{};
  return opened;
}

// A file opened, its header checked and its channels chosen; nullopt, with
// why set, when any of it fails.
struct Opened {
  Input input;
  ChannelChoice channels;
};

std::optional<Opened> open_checked(const std::string& path, const ReadChoice& choice, std::string& why) {
  if (why = exr_sizes_problem(path); !why.empty()) return std::nullopt;
  Input input = open_input(path, why);
  if (!input.in) return std::nullopt;
  const auto c = choice_for(input.header, choice, why);
  if (!c) return std::nullopt;
  return Opened{std::move(input), *c};
}

// An 8-bit RGBA frame read into the image as it is stored: a PNG through
// libspng, any other through its reader.
bool read_straight(OIIO::ImageInput& in, const std::string& path, Image& image, std::string& why) {
  if (std::string(in.format_name()) == "png") {
    const int64_t pixels = int64_t{image.width} * image.height;
    const PngDecoded png = decode_rgba8_png(path, pixels, true, image, why);
    if (png != PngDecoded::kNotRgba8) return png == PngDecoded::kDone;
  }
  return in.read_image(0, 0, 0, 4, TypeDesc::UINT8, image.pixels.data());
}

// A picture of width x height in pixels, a buffer kept from an earlier
// frame; transparent when clear, else as the buffer held it (the decoder
// writes every pixel).
Image image_in(std::vector<uint32_t>&& pixels, int32_t width, int32_t height, bool clear) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels = std::move(pixels);
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (clear) image.pixels.assign(size, 0);
  else image.pixels.resize(size);
  return image;
}

std::optional<Image> read_checked(const std::string& path, const ChannelOrder& order, const ReadChoice& choice,
                                  ImageFacts* facts, std::string& why, ReadBuffers& buffers) {
  auto opened = open_checked(path, choice, why);
  if (!opened) return std::nullopt;
  OIIO::ImageInput* const in = opened->input.in.get();
  const Header& h = opened->input.header;
  const ChannelChoice* const c = &opened->channels;
  const auto [first, count] = channel_span(*c, h.nchannels);
  const TypeDesc type = sample_type(h);
  if (why = size_problem(h, static_cast<int64_t>(type.size()), count); !why.empty()) return std::nullopt;
  const Window d = display_of(h);
  // The usual frame, 8-bit RGBA filling its picture, in memory order: its
  // bytes land in the image as they are, without a copy beside it.
  const bool straight = type == TypeDesc::UINT8 && c->red == 0 && c->green == 1 && c->blue == 2 && c->alpha == 3 &&
                        order == ChannelOrder::rgba() && h.x == d.x && h.y == d.y && h.width == d.width &&
                        h.height == d.height;
  Image image =
      image_in(std::move(buffers.pixels), static_cast<int32_t>(d.width), static_cast<int32_t>(d.height), !straight);
  bool read = count == 0;
  std::vector<uint8_t>& scratch = buffers.samples;
  if (straight) read = read_straight(*in, path, image, why);
  else if (type == TypeDesc::UINT8)
    read = read || read_into<uint8_t>(*in, h, type, first, count, *c, order, image, scratch);
  else if (type == TypeDesc::UINT16)
    read = read || read_into<uint16_t>(*in, h, type, first, count, *c, order, image, scratch);
  else read = read || read_into<float>(*in, h, type, first, count, *c, order, image, scratch);
  if (!read) return why = why.empty() ? in->geterror() : why, std::nullopt;
  if (facts != nullptr) *facts = facts_of(h, *c);
  return image;
}

std::optional<ImageFacts> facts_checked(const std::string& path, const ReadChoice& choice, std::string& why) {
  const auto opened = open_checked(path, choice, why);
  if (!opened) return std::nullopt;
  const Header& h = opened->input.header;
  if (why = size_problem(h, static_cast<int64_t>(sample_type(h).size()), 1); !why.empty()) return std::nullopt;
  return facts_of(h, opened->channels);
}

// The colour of a file of half or float samples as floats; nullopt, why
// empty, for one of 8 or 16 bits.
std::optional<ColourPicture> read_colour_checked(const std::string& path, const ReadChoice& choice, std::string& why) {
  auto opened = open_checked(path, choice, why);
  if (!opened) return std::nullopt;
  const Header& h = opened->input.header;
  const ChannelChoice& c = opened->channels;
  if (sample_type(h) != TypeDesc::FLOAT) return std::nullopt;
  // Plain names, not a structured binding: the lambda below captures first.
  const std::pair<int, int> span = channel_span(c, h.nchannels);
  const int first = span.first, count = span.second;
  // The floats of the picture beside the samples read.
  if (why = size_problem(h, 4, count + 4); !why.empty()) return std::nullopt;
  const Window d = display_of(h);
  ColourPicture picture{static_cast<int32_t>(d.width), static_cast<int32_t>(d.height), {}};
  picture.rgba.assign(static_cast<size_t>(d.width * d.height * 4), 0.0f);
  if (count == 0) return picture;
  std::vector<float> samples(static_cast<size_t>(int64_t{h.width} * h.height * count));
  if (!opened->input.in->read_image(0, 0, first, first + count, TypeDesc::FLOAT, samples.data()))
    return why = opened->input.in->geterror(), std::nullopt;
  auto at = [&](const float* p, int channel) { return channel < 0 ? 0.0f : p[channel - first]; };
  place_each(samples.data(), count, h, [&](size_t i, const float* p) {
    float* to = &picture.rgba[i * 4];
    to[0] = at(p, c.red);
    to[1] = at(p, c.green);
    to[2] = at(p, c.blue);
    to[3] = c.alpha < 0 ? 1.0f : at(p, c.alpha);
  });
  return picture;
}

// What read(why) makes of a file, or nullopt with why set: whatever the
// decoder throws is a failure of that file.
template <typename Read>
auto caught(std::string& why, Read read) -> decltype(read(why)) {
  try {
    return read(why);
  } catch (const std::exception& e) {
    why = std::string("the reader failed: ") + e.what();
    return std::nullopt;
  }
}

}  // namespace

std::optional<ColourPicture> read_colour_file(const std::string& path, const ReadChoice& choice, Problem& problem) {
  std::string why;
  const std::optional<ColourPicture> picture =
      caught(why, [&](std::string& w) { return read_colour_checked(path, choice, w); });
  if (!picture && !why.empty()) problem = {"", "cannot read the colour of " + path + ": " + why};
  return picture;
}

void set_read_memory_bound(int64_t bytes) {
  g_memory_bound = bytes;
  limit_the_decoders();
}

std::optional<Image> read_image_file(const std::string& path, const ChannelOrder& order, const ReadChoice& choice,
                                     ImageFacts* facts, Problem& problem) {
  ReadBuffers fresh;
  return read_image_file(path, order, choice, facts, problem, fresh);
}

std::optional<Image> read_image_file(const std::string& path, const ChannelOrder& order, const ReadChoice& choice,
                                     ImageFacts* facts, Problem& problem, ReadBuffers& buffers) {
  std::string why;
  std::optional<Image> image =
      caught(why, [&](std::string& w) { return read_checked(path, order, choice, facts, w, buffers); });
  if (!image) problem = {"", "cannot read image " + path + ": " + why};
  return image;
}

std::optional<Image> read_image_file(const std::string& path, const ChannelOrder& order, Problem& problem) {
  return read_image_file(path, order, ReadChoice{}, nullptr, problem);
}

std::optional<ImageFacts> image_file_facts(const std::string& path, const ReadChoice& choice, Problem& problem) {
  std::string why;
  const std::optional<ImageFacts> facts = caught(why, [&](std::string& w) { return facts_checked(path, choice, w); });
  if (!facts) problem = {"", "cannot read image " + path + ": " + why};
  return facts;
}

}  // namespace hostsim
