// render_alpha in both modes through hostsim, beside a memcpy of the same image.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/memcpy_floor.h"
#include "bench/ratio_reporter.h"
#include "host/host_ops.h"
#include "host/opcodes.h"
#include "hostsim/sim/sample_image.h"
#include "support/render_rig.h"

namespace {

void bench_render(benchmark::State& state, int32_t mode, int32_t start, int32_t end) {
  const hostsim::HostOptions options;
  RenderRig rig(hostsim::sample_matte(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                                      options.channel_position),
                options);
  rig.record.start = start;
  rig.record.end = end;
  for (auto _ : state) {
    rig.host.clear_calls();
    rig.render(mode);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * state.range(1) * 4);
}

// Clips whose levels the write computes, and clips (span 210) whose exact
// points it corrects one by one (with AVX2; else it looks them up).
void bench_write(benchmark::State& state) { bench_render(state, kRenderWrite, 17, 200); }
void bench_write_span210(benchmark::State& state) { bench_render(state, kRenderWrite, 20, 230); }
void bench_preview(benchmark::State& state) { bench_render(state, kRenderPreview, 20, 230); }

// The preview's per-pixel call alone, as the plug-in makes it: a 1 x 1
// block for every pixel in row order, then the update that ends the run.
void put_blocks(HostRecord& host, int32_t width, int32_t height) {
  const uint32_t* pixel = host.source->pixels;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x, ++pixel) host_put_block(host, pixel, x, y, 1, 1, 0, 0);
  update_whole_image(host);
}

void bench_put_block(benchmark::State& state) {
  const auto width = static_cast<int32_t>(state.range(0)), height = static_cast<int32_t>(state.range(1));
  const hostsim::HostOptions options;
  hostsim::SimHost host(hostsim::single_image_project(hostsim::sample_matte(width, height, options.channel_position)),
                        options);
  for (auto _ : state) {
    host.clear_calls();
    put_blocks(host.record(), width, height);
    benchmark::ClobberMemory();
  }
}

// The same calls to a host that only returns: what an indirect call per
// pixel costs here, whatever the host does with it.
int32_t ML_CDECL bare_host(HostRecord*, int32_t, HostWord*) { return 0; }

// A host that stores the pixel where the block says and checks nothing:
// the least any host that keeps the pixels can do.
int32_t ML_CDECL store_only_host(HostRecord* host, int32_t opcode, HostWord* block) {
  if (opcode == kOpPutBlock)
    host->destination->pixels[static_cast<size_t>(block[2]) * static_cast<size_t>(host->image_width) +
                              static_cast<size_t>(block[1])] = *reinterpret_cast<const uint32_t*>(block[0]);
  return 0;
}

void bench_lean_host(benchmark::State& state, HostCallFn call) {
  const auto width = static_cast<int32_t>(state.range(0)), height = static_cast<int32_t>(state.range(1));
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  PixelBlock image{width, height, {0, 1, 2, 3}, pixels.data()};
  HostRecord host{};
  host.image_width = width;
  host.image_height = height;
  host.source = host.destination = &image;
  host.host_call = call;
  for (auto _ : state) {
    benchmark::DoNotOptimize(host.host_call);
    put_blocks(host, width, height);
    benchmark::ClobberMemory();
  }
}

void bench_bare_call(benchmark::State& state) { bench_lean_host(state, &bare_host); }
void bench_store_only(benchmark::State& state) { bench_lean_host(state, &store_only_host); }

}  // namespace

BENCHMARK(bench_memcpy)->Name("memcpy")->Apply(image_sizes);
BENCHMARK(bench_write)->Name("render_write")->Apply(image_sizes);
BENCHMARK(bench_write_span210)->Name("render_write_span210")->Apply(image_sizes);
BENCHMARK(bench_preview)->Name("render_preview")->Apply(image_sizes);
BENCHMARK(bench_put_block)->Name("put_block_1x1")->Apply(image_sizes);
BENCHMARK(bench_bare_call)->Name("bare_call_1x1")->Apply(image_sizes);
BENCHMARK(bench_store_only)->Name("store_only_1x1")->Apply(image_sizes);

int main(int argc, char** argv) {
  return run_with_ratios(argc, argv, [](const std::map<std::string, double>& times) {
    for (const char* size : {"w:1920/h:1080", "w:3840/h:2160"}) {
      const auto put = times.find(std::string("put_block_1x1/") + size);
      const auto bare = times.find(std::string("bare_call_1x1/") + size);
      const auto store = times.find(std::string("store_only_1x1/") + size);
      if (put == times.end() || bare == times.end() || store == times.end()) continue;
      const double pixels = std::string(size) == "w:1920/h:1080" ? 1920.0 * 1080.0 : 3840.0 * 2160.0;
      // Milliseconds a run to nanoseconds a call.
      const double per_call = put->second * 1e6 / pixels, bare_call = bare->second * 1e6 / pixels;
      std::printf(
          "\n%s: a 1 x 1 put-block through hostsim %.2f ns; through a host that only stores the pixel %.2f ns, "
          "one that only returns %.2f ns\n",
          size, per_call, store->second * 1e6 / pixels, bare_call);
      print_goal(std::string("hostsim's 1x1 put-block call, ") + size, per_call, "ns", "<=", 3.0, per_call <= 3.0);
      print_goal(std::string("  of it hostsim's own, over a bare call, ") + size, per_call - bare_call, "ns", "<=", 3.0,
                 per_call - bare_call <= 3.0);
    }
  });
}
