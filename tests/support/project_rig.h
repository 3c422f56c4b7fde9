// A small project of layers and images, each image's alpha telling which
// image it is, driven through the plug-in's entry points.
#pragma once

#include <vector>

#include "alphaview/render.h"
#include "host/panel_interface.h"
#include "support/plugin_rig.h"

// Pixel alpha depends on layer, image and position; colour bytes are arbitrary.
inline uint32_t project_pixel(size_t layer, int32_t number, int32_t x, int32_t y) {
  const auto alpha =
      static_cast<uint32_t>((layer * 50 + static_cast<size_t>(number) * 7 + static_cast<size_t>(x * 3 + y)) % 256);
  return alpha << 24 | 0x00345678u;
}

inline hostsim::Project small_project(const std::vector<int32_t>& counts, size_t layer = 0, int32_t image = 0,
                                      int32_t first_image = 0) {
  hostsim::Project p = hostsim::generated_project(counts, 4, 3, project_pixel);
  for (hostsim::Layer& l : p.layers) l.first_image = first_image;
  p.current_layer = layer;
  p.current_image = image;
  return p;
}

// What an image shows as when rendered in write mode with the record's clips.
inline hostsim::Image grey_view(const hostsim::Image& source, const InstanceRecord& r) {
  AlphaTable table;
  build_alpha_table(table, r.start, r.end);
  hostsim::Image out = source;
  for (uint32_t& p : out.pixels) p = table.entry[(p >> 24) ^ (r.invert == 255 ? 255u : 0u)];
  return out;
}

inline const hostsim::Image& image_of(const hostsim::Project& p, size_t layer, int32_t number) {
  const hostsim::Layer& l = p.layers[layer];
  return *l.images[static_cast<size_t>(number - l.first_image)].content;
}
