// The matte statistics' one pass over an image, beside a memcpy of it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/memcpy_floor.h"
#include "bench/ratio_reporter.h"
#include "hostsim/report/matte_stats.h"
#include "hostsim/sim/sample_image.h"

namespace {

void bench_stats(benchmark::State& state) {
  const hostsim::ChannelOrder rgba = hostsim::ChannelOrder::rgba();
  // Made before the loop, so the timing leaves it out.
  const hostsim::Image image =
      hostsim::sample_matte(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), rgba);
  for (auto _ : state) {
    auto stats = hostsim::matte_stats(image.pixels.data(), image.pixels.size(), 20, 230);
    // Keeps the compiler from dropping a pass whose result nothing reads.
    benchmark::DoNotOptimize(stats);
  }
  // Four bytes a pixel, as bench_memcpy counts: 8,294,400 an iteration at 1920 x 1080.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * state.range(1) * 4);
}

}  // namespace

// RatioReporter looks up "memcpy/" plus the size, such as "memcpy/w:1920/h:1080"; under another
// name no ratio would print.
BENCHMARK(bench_memcpy)->Name("memcpy")->Apply(image_sizes);
BENCHMARK(bench_stats)->Name("matte_stats")->Apply(image_sizes);

int main(int argc, char** argv) { return run_with_ratios(argc, argv); }
