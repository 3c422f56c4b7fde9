// One repaint of the panel, and one minislider step from the event to the
// finished preview, through hostsim.
#include <benchmark/benchmark.h>

#include "alphaview/controls.h"
#include "alphaview/panel.h"
#include "hostsim/sample_image.h"
#include "hostsim/sim_host.h"
#include "plugin/entry_points.h"
#include "plugin/instance_record.h"

namespace {

struct Rig {
  Rig(int32_t w, int32_t h) : host(hostsim::single_image_project(hostsim::sample_matte(w, h, options.channel_position))) {
    host.attach({PI_Open, PI_Close, PI_Start, PI_Work, PI_Finish, PI_Parameters, PI_Msg, PI_About});
    host.open();
    host.parameters(0);
    host.msg(EVT_PANEL_OPENED);
    host.clear_calls();
  }
  ~Rig() { destroy_instance(instance_of(host.record())); }
  hostsim::HostOptions options;
  hostsim::SimHost host;
};

void bench_draw_panel(benchmark::State& state) {
  Rig rig(64, 64);
  for (auto _ : state) {
    rig.host.clear_calls();
    draw_panel(rig.host.record(), rig.host.panel().handle);
  }
}

void bench_minislider_step(benchmark::State& state) {
  Rig rig(1920, 1080);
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
