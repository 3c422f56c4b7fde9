// The grey hostsim gives a frame it draws itself (one beside a chunk, read
// for the checks alone) is the grey the plug-in draws, for every alpha and
// every pair of clips the settings may hold: white above the high clip,
// equal clips, the spans whose ramp ends at 254, inverted or not.
#include <gtest/gtest.h>

#include <string>

#include "hostsim/report/drawn_view.h"
#include "hostsim/sim/sample_image.h"
#include "support/plugin_rig.h"

namespace {

TEST(DrawnLevel, IsWhatThePlugInDrawsForEveryAlphaAndSpanOfClips) {
  const hostsim::ChannelOrder rgba = hostsim::ChannelOrder::rgba();
  hostsim::Image ramp = hostsim::make_image(256, 1);
  for (uint32_t a = 0; a < 256; ++a) ramp.pixels[a] = hostsim::host_pixel(rgba, 40, 90, 200, static_cast<uint8_t>(a));
  // Every span from four lows and up to four highs (each span's ramp, at
  // both ends of the range), and equal clips everywhere: a panel opened a
  // pair, 0.3 ms each, so not all 33,000.
  auto tried = [](int32_t low, int32_t high) {
    return low == high || low <= 1 || low == 127 || high >= 254 || high == 128;
  };
  int wrong = 0;
  for (int32_t low = 0; low < 256; ++low)
    for (int32_t high = low; high < 256; ++high)
      for (const bool invert : {false, true}) {
        if (!tried(low, high)) continue;
        PluginRig rig(ramp);
        auto& stored = rig.host.settings()["mattelens"];
        stored["start"] = std::to_string(low);
        stored["end"] = std::to_string(high);
        stored["invert"] = invert ? "1" : "0";
        rig.open_panel();
        const hostsim::Image& drawn = rig.host.destination();
        for (int32_t a = 0; a < 256 && wrong < 10; ++a) {
          const auto want = hostsim::drawn_level(invert ? 255 - a : a, low, high);
          const auto got = hostsim::rgba_of(drawn.pixels[static_cast<size_t>(a)], rgba)[0];
          if (got == want) continue;
          ++wrong;
          ADD_FAILURE() << "alpha " << a << ", clips " << low << "-" << high << (invert ? ", inverted" : "")
                        << ": the plug-in draws " << int{got} << ", hostsim " << int{want};
        }
      }
}

}  // namespace
