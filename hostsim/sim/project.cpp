/*
 * Builds projects with their images filled from the start, so both functions leave loader and
 * unloader null and mark no slot as changed.
 */
#include "hostsim/sim/project.h"

namespace hostsim {

Project single_image_project(Image image) {
  Project project;
  Layer layer;
  layer.id = 1;
  layer.name = "layer1";
  layer.images.push_back(ImageSlot{std::move(image), false});
  project.layers.push_back(std::move(layer));
  return project;
}

Project generated_project(const std::vector<int32_t>& image_counts, int32_t width, int32_t height,
                          const std::function<uint32_t(size_t, int32_t, int32_t, int32_t)>& fill) {
  Project project;
  for (size_t position = 0; position < image_counts.size(); ++position) {
    Layer layer;
    // Ids start at 100, so with up to 100 layers no id is also a position, and mistaking one for
    // the other finds no layer.
    layer.id = static_cast<int32_t>(100 + position);
    layer.name = "layer" + std::to_string(position);
    // A count of 0 leaves a layer without images, whose last_image() is -1.
    for (int32_t number = 0; number < image_counts[position]; ++number) {
      Image image = make_image(width, height);
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
          image.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
              fill(position, number, x, y);
      layer.images.push_back(ImageSlot{std::move(image), false});
    }
    project.layers.push_back(std::move(layer));
  }
  return project;
}

}  // namespace hostsim
