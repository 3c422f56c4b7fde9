// One repaint of the panel, one minislider step from the event to the
// finished preview, through hostsim, and the live view's reduction of that
// preview and of the source to the size a page shows them.
#include <benchmark/benchmark.h>

#include "alphaview/panel.h"
#include "host/panel_interface.h"
#include "hostsim/files/viewer_picture.h"
#include "hostsim/sim/sample_image.h"
#include "support/plugin_rig.h"

namespace {

hostsim::Image sample(int32_t w, int32_t h) {
  return hostsim::sample_matte(w, h, hostsim::HostOptions{}.channel_position);
}

void bench_draw_panel(benchmark::State& state) {
  PluginRig rig(sample(64, 64));
  rig.open_panel();
  for (auto _ : state) {
    rig.host.clear_calls();
    draw_panel(rig.host.record(), rig.host.panel().handle, rig.record());
  }
}

void bench_minislider_step(benchmark::State& state) {
  PluginRig rig(sample(1920, 1080));
  rig.open_panel();
  int32_t step = 1;
  for (auto _ : state) {
    rig.host.clear_calls();
    rig.host.msg(EVT_MINISLIDER_MOVED, {CTL_START, step});
    step = -step;
  }
}

// The grey preview of a frame shrunk, extremes kept, to the live page's fitted
// view at 1600x1000: what every step's reply carries.
void bench_live_view(benchmark::State& state) {
  const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  PluginRig rig(sample(w, h));
  rig.open_panel();
  rig.host.msg(EVT_MINISLIDER_MOVED, {CTL_START, 1});
  const hostsim::ChannelOrder& order = rig.host.options().channel_position;
  for (auto _ : state) benchmark::DoNotOptimize(hostsim::shrunk_view(rig.host.destination(), order, 1041, 586));
}

// The source of a frame shrunk the same way, in colour (each block's pixel
// that stands out most) and one channel alone: what the source view and the
// wipe fetch once a step.
void bench_live_source(benchmark::State& state) {
  const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  const auto channel = static_cast<hostsim::SourceChannel>(state.range(2));
  const hostsim::Image source = sample(w, h);
  const hostsim::ChannelOrder order = hostsim::HostOptions{}.channel_position;
  for (auto _ : state) benchmark::DoNotOptimize(hostsim::shrunk_source(source, order, {}, 1041, 586, channel));
}

}  // namespace

BENCHMARK(bench_draw_panel)->Name("draw_panel");
BENCHMARK(bench_minislider_step)->Name("minislider_step/w:1920/h:1080")->Unit(benchmark::kMillisecond);

BENCHMARK(bench_live_view)
    ->Name("live_view")
    ->ArgNames({"w", "h"})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(bench_live_source)
    ->Name("live_source")
    ->ArgNames({"w", "h", "channel"})
    ->Args({1920, 1080, static_cast<int64_t>(hostsim::SourceChannel::kColour)})
    ->Args({1920, 1080, static_cast<int64_t>(hostsim::SourceChannel::kLuminance)})
    ->Args({3840, 2160, static_cast<int64_t>(hostsim::SourceChannel::kColour)})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
