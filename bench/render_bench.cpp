// render_alpha in both modes through hostsim, beside a memcpy of the same image.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/memcpy_floor.h"
#include "bench/ratio_reporter.h"
#include "hostsim/sample_image.h"
#include "support/render_rig.h"

namespace {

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

}  // namespace

BENCHMARK(bench_memcpy)->Name("memcpy")->Apply(image_sizes);
BENCHMARK(bench_write)->Name("render_write")->Apply(image_sizes);
BENCHMARK(bench_preview)->Name("render_preview")->Apply(image_sizes);

int main(int argc, char** argv) { return run_with_ratios(argc, argv); }
