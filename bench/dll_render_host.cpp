// A lean host that times the plug-in's two renders as a host sees them. It
// loads the library, opens the panel, clicks the invert button (a preview
// render) and saves a range (a write render for each image), and takes each
// render's time from inside its own call-back: from the return of the call
// before the render to the host_update_rect that ends it. Beside them, in the
// same process and on the same images, it measures what each render cannot go
// below: a memcpy of the image for the write render; for the preview, that
// memcpy plus one call of this very call-back per pixel with a 1 x 1 block.
//
// Built natively and with the mingw compilers; under wine it times the real
// mattelens.dll. Every figure is the fastest of its rounds.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/print_goal.h"
#include "host/host_record.h"
#include "host/opcodes.h"
#include "host/panel_interface.h"
#include "hostsim/engine/plugin_loader.h"

namespace {

using Clock = std::chrono::steady_clock;

// The call before a host_update_rect, which tells which render it ends.
enum class Before { kOther, kPanel, kImageChosen, kImageSaved };

struct LeanHost {
  HostRecord record{};
  std::string start = "0", end = "255";  // the clips the settings hold
  std::vector<uint32_t> source, destination;
  PixelBlock source_block{}, destination_block{};
  int32_t frames = 0;  // images in the layer offered to the save
  int32_t numbers_asked = 0;
  Clock::time_point last_return{};
  Before before = Before::kOther;
  std::vector<double> previews, writes, restores;  // milliseconds
};

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

LeanHost& host_of(HostRecord* record) {
  LeanHost* host;
  std::memcpy(&host, record->host_reserved0, sizeof host);
  return *host;
}

bool starts_with(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix)
    if ((*text | 0x20) != (*prefix | 0x20)) return false;
  return true;
}

void answer_text(HostWord buffer, const std::string& text) {
  if (buffer != 0) std::snprintf(reinterpret_cast<char*>(buffer), 8000, "%s", text.c_str());
}

// One layer (id 1) of `frames` images from 0, and a file dialog that always
// gives the same name. Choosing an image changes nothing: every image of
// the range is the one loaded.
Before run_command(const LeanHost& h, const char* command, HostWord answer) {
  Before before = Before::kOther;
  std::string text;
  if (starts_with(command, "TV_ReqFile")) {
    text = "c:\\bench\\grey.png";
  } else if (starts_with(command, "tv_layerCurrentId")) {
    text = "1";
  } else if (starts_with(command, "tv_layerinfo")) {
    text = "bench 0 " + std::to_string(h.frames) + " Color Normal 0 " + std::to_string(h.frames - 1);
  } else if (starts_with(command, "TV_Layergetimage")) {
    text = "0";
  } else if (starts_with(command, "tv_layerimage")) {
    before = Before::kImageChosen;
  } else if (starts_with(command, "TV_SaveImage")) {
    before = Before::kImageSaved;
  }
  answer_text(answer, text);
  return before;
}

int32_t answer(LeanHost& h, int32_t opcode, HostWord* block) {
  switch (opcode) {
    case kOpUpdateRect: {
      const double ms = ms_since(h.last_return);
      if (h.before == Before::kPanel) h.previews.push_back(ms);
      if (h.before == Before::kImageChosen) h.writes.push_back(ms);
      if (h.before == Before::kImageSaved) h.restores.push_back(ms);
      h.before = Before::kOther;
      return 0;
    }
    case kOpCommand: h.before = run_command(h, reinterpret_cast<const char*>(block[0]), block[1]); return 0;
    case kOpAskChoice: h.before = Before::kOther; return 1;  // absolute numbering
    case kOpAskNumber: {
      // The whole layer: its first image, then its last.
      *reinterpret_cast<int32_t*>(block[1]) = h.numbers_asked++ % 2 == 0 ? 0 : h.frames - 1;
      h.before = Before::kOther;
      return 1;
    }
    case kOpReadSetting: {
      // The clips asked for; nothing else stored: the default, cut to max_length characters.
      const std::string key = reinterpret_cast<const char*>(block[1]);
      const char* text = key == "start" ? h.start.c_str()
                         : key == "end" ? h.end.c_str()
                                        : reinterpret_cast<const char*>(block[3]);
      std::snprintf(reinterpret_cast<char*>(block[2]), static_cast<size_t>(block[4]) + 1, "%s", text);
      h.before = Before::kOther;
      return 1;
    }
    case kOpOpenRequester: h.before = Before::kOther; return 1;  // the panel's handle
    case kOpRequester:
    case kOpReqPutImage:
    case kOpCloseRequester: h.before = Before::kPanel; return 0;
    default: h.before = Before::kOther; return 1;
  }
}

// The per-pixel call: a block inside the image is stored at once.
int32_t put_block(HostRecord* record, const HostWord* block) {
  const auto* pixels = reinterpret_cast<const uint32_t*>(block[0]);
  const auto x = static_cast<int32_t>(block[1]), y = static_cast<int32_t>(block[2]);
  const auto w = static_cast<int32_t>(block[3]), h = static_cast<int32_t>(block[4]);
  const int32_t width = record->image_width, height = record->image_height;
  if (pixels == nullptr || x < 0 || y < 0 || w < 0 || h < 0 || x > width - w || y > height - h) return 0;
  uint32_t* row = record->destination->pixels + static_cast<size_t>(y) * static_cast<size_t>(width) + x;
  if (w == 1 && h == 1) {
    *row = *pixels;
    return 0;
  }
  for (int32_t j = 0; j < h; ++j, row += width, pixels += w) std::memcpy(row, pixels, static_cast<size_t>(w) * 4);
  return 0;
}

int32_t ML_CDECL host_callback(HostRecord* record, int32_t opcode, HostWord* block) {
  if (opcode == kOpPutBlock) return put_block(record, block);
  LeanHost& h = host_of(record);
  const int32_t result = answer(h, opcode, block);
  h.last_return = Clock::now();
  return result;
}

// An image of noisy alpha and colour, as film grain or a keyed plate gives.
void load_image(LeanHost& h, int32_t width, int32_t height) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  h.source.assign(n, 0);
  h.destination.assign(n, 0);
  std::mt19937 random(static_cast<uint32_t>(width));
  for (uint32_t& p : h.source) p = static_cast<uint32_t>(random());
  h.source_block = PixelBlock{width, height, {0, 1, 2, 3}, h.source.data()};
  h.destination_block = PixelBlock{width, height, {0, 1, 2, 3}, h.destination.data()};
  h.record.image_width = width;
  h.record.image_height = height;
  h.record.source = &h.source_block;
  h.record.destination = &h.destination_block;
}

// The floors, through the record as the plug-in reaches the host.
double time_memcpy(LeanHost& h) {
  const Clock::time_point t = Clock::now();
  std::memcpy(h.destination.data(), h.source.data(), h.source.size() * 4);
  return ms_since(t);
}

double time_preview_floor(LeanHost& h) {
  HostRecord& record = h.record;
  // Read back from memory, so that the compiler cannot see which host it calls.
  volatile HostCallFn call_slot = record.host_call;
  const HostCallFn call = call_slot;
  const Clock::time_point t = Clock::now();
  std::memcpy(h.destination.data(), h.source.data(), h.source.size() * 4);
  const uint32_t* pixel = h.source.data();
  for (int32_t y = 0; y < record.image_height; ++y)
    for (int32_t x = 0; x < record.image_width; ++x, ++pixel) {
      // Aligned as the plug-in aligns its own (host_ops.cpp).
      alignas(64) HostWord block[kWordsPutBlock] = {reinterpret_cast<HostWord>(pixel), x, y, 1, 1, 0, 0};
      call(&record, kOpPutBlock, block);
    }
  return ms_since(t);
}

double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

// The goals are the real DLL's; other builds show their ratios alone.
void report(const char* render, double time, const char* floor_name, double floor, double goal,
            const std::string& label, bool goals) {
  std::printf("  %-8s %8.3f ms   %-34s %8.3f ms   %5.2f x\n", render, time, floor_name, floor, time / floor);
  if (goals)
    print_goal(std::string(render) + " against its floor, " + label, time / floor, "x", "<=", goal,
               time / floor <= goal);
}

// The lean host signed into its record, the plug-in opened on it with its
// panel, the clips the settings hold.
void open_on_lean_host(LeanHost& h, const hostsim::PluginEntryPoints& plugin, int32_t start, int32_t end,
                       RequesterHandle panel) {
  h.start = std::to_string(start);
  h.end = std::to_string(end);
  LeanHost* self = &h;
  std::memcpy(h.record.host_reserved0, &self, sizeof self);
  h.record.host_version_major = 11;
  h.record.host_version_minor = 5;
  h.record.host_call = &host_callback;
  h.record.channel_position[0] = 0;
  h.record.channel_position[1] = 1;
  h.record.channel_position[2] = 2;
  h.record.channel_position[3] = 3;
  load_image(h, 64, 64);
  plugin.open(&h.record);
  plugin.parameters(&h.record, 0);
  int32_t data[2] = {0, 0};
  plugin.msg(&h.record, EVT_PANEL_OPENED, panel, data);
}

// Renders of one size timed, rounds of each kind, and their ratios told;
// false when the save did not render as often as expected.
bool time_one_size(LeanHost& h, const hostsim::PluginEntryPoints& plugin, RequesterHandle panel, int32_t width,
                   int32_t height, int32_t rounds, const std::string& label, bool goals) {
  load_image(h, width, height);
  h.previews.clear();
  h.writes.clear();
  h.restores.clear();
  std::vector<double> copies, floors;
  int32_t data[2] = {CTL_INVERT, 0};
  for (int32_t i = 0; i < rounds; ++i) {
    data[0] = CTL_INVERT;
    plugin.msg(&h.record, EVT_BUTTON_CLICKED, panel, data);
    floors.push_back(time_preview_floor(h));
    // Copies back to back, so that the fastest is one with the images as
    // warm as a render finds them.
    for (int k = 0; k < 3; ++k) copies.push_back(time_memcpy(h));
  }
  h.frames = rounds;
  h.numbers_asked = 0;
  data[0] = CTL_SAVE;
  plugin.msg(&h.record, EVT_BUTTON_CLICKED, panel, data);
  // The save ends by choosing the image it started from again, and shows
  // its preview: that last render after an image is chosen is no write.
  if (h.previews.size() != static_cast<size_t>(rounds) || h.writes.size() != static_cast<size_t>(rounds) + 1) {
    std::fprintf(stderr,
                 "bench_dll_render: %zu previews and %zu renders after an image was chosen, %d and %d expected\n",
                 h.previews.size(), h.writes.size(), rounds, rounds + 1);
    return false;
  }
  h.writes.pop_back();
  // The floor is the faster of the host's own copies and the plug-in's
  // restores after each save, which are the same copy timed the same way.
  report("write", fastest(h.writes), "floor: memcpy", std::min(fastest(copies), fastest(h.restores)), 1.3, label,
         goals);
  report("preview", fastest(h.previews), "floor: memcpy + a bare call a pixel", fastest(floors), 1.15, label, goals);
  std::printf("  the host's memcpy %.3f ms, the plug-in's restore after each save %.3f ms\n", fastest(copies),
              fastest(h.restores));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Times the plug-in's preview and write renders from inside a lean host's call-back"};
  std::string plugin_path;
  int32_t rounds = 15;
  std::vector<std::string> sizes{"1920x1080", "3840x2160"};
  app.add_option("plugin", plugin_path, "the plug-in library")->required();
  app.add_option("--rounds", rounds, "renders of each kind at each size")->check(CLI::Range(1, 1000));
  app.add_option("--size", sizes, "image sizes, WxH");
  int32_t start = 0, end = 255;
  app.add_option("--start", start, "the low clip the settings hold")->check(CLI::Range(0, 255));
  app.add_option("--end", end, "the high clip the settings hold")->check(CLI::Range(0, 255));
  CLI11_PARSE(app, argc, argv);

  hostsim::LoadedPlugin plugin = hostsim::load_plugin(plugin_path);
  if (plugin.error) {
    std::fprintf(stderr, "bench_dll_render: %s\n", plugin.error.text().c_str());
    return 1;
  }
  LeanHost h;
  const RequesterHandle panel = 1;
  open_on_lean_host(h, plugin.entry, start, end, panel);

  // The library's file name tells the builds apart in the goals.
  const std::string library = plugin_path.substr(plugin_path.find_last_of("/\\") + 1);
  const bool goals = library.size() > 4 && library.compare(library.size() - 4, 4, ".dll") == 0;
  std::printf("%s's renders in a lean host, clips %d to %d, fastest of %d rounds\n", library.c_str(), start, end,
              rounds);
  for (const std::string& size : sizes) {
    int32_t width = 0, height = 0;
    if (std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
      std::fprintf(stderr, "bench_dll_render: --size %s is not WxH\n", size.c_str());
      return 2;
    }
    std::printf("%s\n", size.c_str());
    if (!time_one_size(h, plugin.entry, panel, width, height, rounds,
                       library + " " + size + " clips " + h.start + "-" + h.end, goals))
      return 1;
  }
  int32_t data[2] = {0, 0};
  plugin.entry.msg(&h.record, EVT_PANEL_CLOSED, panel, data);
  plugin.entry.close(&h.record);
  hostsim::unload_plugin(plugin);
  return 0;
}
