// hostsim built with the standard library alone, for every target the plug-in
// has (the 32-bit Windows one among them): TGA pictures, no settings file.
//
//   hostsim run --plugin LIB --project DIR --session FILE [--out DIR]
//               [--image-mode tga] [--channel-order ORDER] [--transcript FILE]
//               [--save-project DIR] [--lenient]
#include <cstdio>
#include <cstring>
#include <string>

#include "hostsim/runner.h"
#include "hostsim/tga.h"

int main(int argc, char** argv) {
  hostsim::RunConfig o;
  o.image_mode = "tga";
  auto usage = []() {
    std::fprintf(stderr,
                 "usage: hostsim run --plugin LIB --project DIR --session FILE [--out DIR] [--channel-order ORDER]\n"
                 "                   [--transcript FILE] [--save-project DIR] [--lenient]\n");
    return 2;
  };
  if (argc < 2 || std::strcmp(argv[1], "run") != 0) return usage();
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--lenient") {
      o.lenient = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    std::string* slot = flag == "--plugin"          ? &o.plugin
                        : flag == "--project"       ? &o.project
                        : flag == "--session"       ? &o.session
                        : flag == "--out"           ? &o.out
                        : flag == "--channel-order" ? &o.channel_order
                        : flag == "--transcript"    ? &o.transcript
                        : flag == "--save-project"  ? &o.save_project
                                                    : nullptr;
    if (slot == nullptr) {
      std::fprintf(stderr, "hostsim: unknown option %s\n", flag.c_str());
      return usage();
    }
    *slot = argv[++i];
  }
  if (o.plugin.empty() || o.project.empty() || o.session.empty()) return usage();
  return hostsim::run_program(o, hostsim::tga_formats(), hostsim::SettingsFormat{});
}
