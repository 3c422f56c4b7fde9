// One repaint of the panel, and one minislider step from the event to the
// finished preview, through hostsim.
#include <benchmark/benchmark.h>

#include "alphaview/panel.h"
#include "host/panel_interface.h"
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

}  // namespace

BENCHMARK(bench_draw_panel)->Name("draw_panel");
BENCHMARK(bench_minislider_step)->Name("minislider_step/w:1920/h:1080")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
