// render_alpha in both modes through hostsim, beside a memcpy of the same image.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "hostsim/sample_image.h"
#include "support/render_rig.h"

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

void bench_render(benchmark::State& state, int32_t mode) {
  const hostsim::HostOptions options;
  RenderRig rig(hostsim::sample_matte(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                                      options.channel_position),
                options);
  rig.record.start = 20;
  rig.record.end = 230;
  for (auto _ : state) {
    rig.host.clear_calls();
    rig.render(mode);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * state.range(1) * 4);
}

void bench_write(benchmark::State& state) { bench_render(state, kRenderWrite); }
void bench_preview(benchmark::State& state) { bench_render(state, kRenderPreview); }

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h"})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(bench_memcpy)->Name("memcpy")->Apply(sizes);
BENCHMARK(bench_write)->Name("render_write")->Apply(sizes);
BENCHMARK(bench_preview)->Name("render_preview")->Apply(sizes);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
