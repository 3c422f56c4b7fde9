// The matte statistics' one pass over an image, beside a memcpy of it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "hostsim/matte_stats.h"
#include "hostsim/sample_image.h"

namespace {

void bench_memcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0) * state.range(1) * 4);
  std::vector<uint8_t> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void bench_stats(benchmark::State& state) {
  const int8_t rgba[4] = {0, 1, 2, 3};
  const hostsim::Image image =
      hostsim::sample_matte(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), rgba);
  for (auto _ : state) {
    auto stats = hostsim::matte_stats(image.pixels.data(), image.pixels.size(), 20, 230);
    benchmark::DoNotOptimize(stats);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * state.range(1) * 4);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h"})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(bench_memcpy)->Name("memcpy")->Apply(sizes);
BENCHMARK(bench_stats)->Name("matte_stats")->Apply(sizes);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
