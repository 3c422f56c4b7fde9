// What writing a grey view as PNG costs and gives, frame by frame: the
// plug-in's views of the two kinds of material the save benchmark uses (a
// noisy plate over the whole frame, and a soft figure with motion blur over
// transparency), encoded through OpenImageIO at each zlib level and row
// filter, and through libspng where it is installed: milliseconds a frame
// on one core and the file's size. The choice in grey_png.cpp rests on it.
//
//   bench_png_encoding [FRAMES]   (default 8 frames of each material)
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include "bench/bench_materials.h"
#include "hostsim/app/image_files.h"

#if defined(MATTELENS_HAVE_SPNG)
#include <spng.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Encoded {
  double ms = 0;
  size_t bytes = 0;
};

Encoded oiio_png(const std::vector<std::vector<uint8_t>>& frames, int level, int filter) {
  Encoded e;
  const auto start = Clock::now();
  for (const std::vector<uint8_t>& grey : frames) {
    OIIO::ImageSpec header(kBenchWidth, kBenchHeight, 1, OIIO::TypeDesc::UINT8);
    header.attribute("png:compressionLevel", level);
    if (filter >= 0) header.attribute("png:filter", filter);
    std::vector<unsigned char> bytes;
    OIIO::Filesystem::IOVecOutput memory(bytes);
    auto out = OIIO::ImageOutput::create("x.png");
    out->set_ioproxy(&memory);
    out->open("x.png", header);
    out->write_image(OIIO::TypeDesc::UINT8, grey.data());
    out->close();
    e.bytes += bytes.size();
  }
  e.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / static_cast<double>(frames.size());
  e.bytes /= frames.size();
  return e;
}

#if defined(MATTELENS_HAVE_SPNG)
Encoded spng_png(const std::vector<std::vector<uint8_t>>& frames, int level, int filter, int strategy) {
  Encoded e;
  const auto start = Clock::now();
  for (const std::vector<uint8_t>& grey : frames) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, level);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, filter);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, strategy);
    spng_ihdr ihdr{
        static_cast<uint32_t>(kBenchWidth), static_cast<uint32_t>(kBenchHeight), 8, SPNG_COLOR_TYPE_GRAYSCALE, 0, 0, 0};
    spng_set_ihdr(ctx, &ihdr);
    spng_encode_image(ctx, grey.data(), grey.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t size = 0;
    int error = 0;
    void* png = spng_get_png_buffer(ctx, &size, &error);
    e.bytes += size;
    free(png);
    spng_ctx_free(ctx);
  }
  e.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / static_cast<double>(frames.size());
  e.bytes /= frames.size();
  return e;
}
#endif

// Reading the plate itself back, as hostsim reads each frame: milliseconds
// a frame to decode its RGBA PNG.
double decode_ms(BenchMaterial material, int count) {
  const std::string file = "/tmp/bench_png_encoding_plate.png";
  double ms = 0;
  for (int n = 1; n <= count; ++n) {
    hostsim::write_rgba_file(file, bench_plate(material, n), hostsim::ChannelOrder::rgba());
    hostsim::Problem e;
    const auto start = Clock::now();
    hostsim::read_image_file(file, hostsim::ChannelOrder::rgba(), e);
    ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  std::remove(file.c_str());
  return ms / count;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::stoi(argv[1]) : 8;
  // libpng's filter bits, as OpenImageIO passes them on.
  const std::pair<const char*, int> filters[] = {{"default", -1}, {"none", 0x08},  {"sub", 0x10},
                                                 {"up", 0x20},    {"paeth", 0x80}, {"all", 0xF8}};
  for (const BenchMaterial material : {BenchMaterial::kNoise, BenchMaterial::kFigure}) {
    std::vector<std::vector<uint8_t>> frames;
    for (int n = 1; n <= count; ++n) frames.push_back(bench_grey_view(material, n));
    std::printf("\n%s, %dx%d, the grey view at the clips 0 and 255 (what hostsim saves)\n",
                bench_material_name(material), kBenchWidth, kBenchHeight);
    std::printf("  decoding the RGBA plate: %.2f ms a frame\n", decode_ms(material, count));
    std::printf("  %-10s %-6s %-8s %10s %10s\n", "encoder", "level", "filter", "ms/frame", "KiB");
    for (const int level : {1, 2, 3, 4, 5, 6, 9})
      for (const auto& [name, filter] : filters) {
        const Encoded e = oiio_png(frames, level, filter);
        std::printf("  %-10s %-6d %-8s %10.2f %10.1f\n", "OIIO", level, name, e.ms,
                    static_cast<double>(e.bytes) / 1024);
      }
#if defined(MATTELENS_HAVE_SPNG)
    // zlib's strategies: 0 default, 1 filtered, 3 run lengths alone.
    for (const int strategy : {0, 1, 3})
      for (const int level : {1, 2, 3, 4, 5, 6, 9})
        for (const auto& [name, filter] : filters) {
          const Encoded e = spng_png(frames, level, filter < 0 ? SPNG_FILTER_CHOICE_ALL : filter, strategy);
          std::printf("  %-10s %-6d %-8s %10.2f %10.1f\n", ("libspng s" + std::to_string(strategy)).c_str(), level,
                      name, e.ms, static_cast<double>(e.bytes) / 1024);
        }
#else
    std::printf("  (libspng is not installed: scripts/setup bench installs libspng-dev)\n");
#endif
  }
  return 0;
}
