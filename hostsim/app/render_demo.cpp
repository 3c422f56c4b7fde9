// Renders a sample picture's matte through the substitute host in both modes
// and writes the source, the preview and the written view as image files.
#include <cstdio>
#include <string>

#include "alphaview/render.h"
#include "hostsim/app/image_files.h"
#include "hostsim/sample_image.h"
#include "hostsim/sim_host.h"
#include "plugin/instance_record.h"

// Drives one host and one instance record through two renders, saving the host's destination after
// each. The record is attached to the host through user_data, so it must be set up before the
// first render and destroyed only after the last.
int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "out";
  hostsim::HostOptions options;
  hostsim::SimHost host(hostsim::single_image_project(hostsim::sample_matte(320, 200, options.channel_position)),
                        options);
  InstanceRecord* record = create_instance();
  record->start = 40;
  record->end = 220;
  host.record().user_data = record;
  std::string error;
  bool ok = hostsim::write_rgba_file(out + "/source.png", host.source(), options.channel_position, error);
  render_alpha(host.record(), kRenderPreview);
  // Once a write has failed, the && skips the later ones, so error keeps the first failure's text.
  ok = ok && hostsim::write_grey_file(out + "/preview.png", host.destination(), error);
  // Changed through the same pointer the host's record already holds, so nothing is attached
  // again.
  record->invert = 255;
  render_alpha(host.record(), kRenderWrite);
  ok = ok && hostsim::write_grey_file(out + "/written_inverted.png", host.destination(), error);
  destroy_instance(record);
  if (!ok) {
    std::fprintf(stderr, "render_demo: %s\n", error.c_str());
    return 1;
  }
  std::printf("wrote %s/source.png, %s/preview.png and %s/written_inverted.png\n", out.c_str(), out.c_str(), out.c_str());
  return 0;
}
