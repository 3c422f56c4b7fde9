// A substitute host showing one image, and the clips and inversion of an
// instance record to render it with, for exercising the rendering without
// the entry points.
#pragma once

#include "alphaview/render.h"
#include "host/instance_record.h"
#include "hostsim/sim/sim_host.h"

struct RenderRig {
  explicit RenderRig(hostsim::Image image, hostsim::HostOptions options = {})
      : host(hostsim::single_image_project(std::move(image)), options) {
    record.start = 0;
    record.end = 255;
  }

  // The view of the record's clips and inversion, as the panel renders it.
  int32_t render(int32_t mode) {
    return render_alpha(host.record(), record.start, record.end, is_inverted(record), mode);
  }

  hostsim::SimHost host;
  InstanceRecord record{};
};

// An image whose pixel i has alpha i % 256 and colour bytes from colour_seed.
inline hostsim::Image alpha_ramp_image(int32_t width, int32_t height, uint32_t colour_seed = 0x00123456u) {
  hostsim::Image image = hostsim::make_image(width, height);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint32_t colour = (colour_seed * static_cast<uint32_t>(i + 1)) & 0x00FFFFFFu;
    image.pixels[i] = colour | static_cast<uint32_t>(i % 256) << 24;  // alpha is byte 3
  }
  return image;
}
