// The project hostsim shows the plug-in: a stack of layers, each with images
// numbered from its first to its last, and a current layer and image.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/base/image.h"

namespace hostsim {

struct ImageSlot {
  std::optional<Image> content;  // empty until first shown, when a loader is set
  bool changed = false;          // content differs from what the loader gave
};

struct Layer {
  int32_t id = 0;
  std::string name;  // no white space: it travels in a layer description
  int32_t first_image = 0;
  std::vector<ImageSlot> images;  // image number first_image + index

  int32_t last_image() const { return first_image + static_cast<int32_t>(images.size()) - 1; }
  bool has_image(int32_t number) const {
    return number >= first_image && static_cast<int64_t>(number) - first_image < static_cast<int64_t>(images.size());
  }
  ImageSlot& slot(int32_t number) { return images[static_cast<size_t>(number - first_image)]; }
};

struct Project {
  std::vector<Layer> layers;  // position 0 is the top of the stack
  size_t current_layer = 0;
  int32_t current_image = 0;
  // Gives the content of an image the first time it is shown; null when every
  // slot is filled from the start.
  std::function<Image(const Layer&, int32_t number)> loader;
  // Takes back, unchanged, what the loader gave when the host lets it go, so
  // that a loader keeping images hands them out again without a copy; null
  // when it keeps none.
  std::function<void(const Layer&, int32_t number, Image&& content)> unloader;
};

// A project of one layer holding one image.
Project single_image_project(Image image);

// A project of layers with the given image counts, all images width x height
// and filled by fill(layer position, image number, x, y).
Project generated_project(const std::vector<int32_t>& image_counts, int32_t width, int32_t height,
                          const std::function<uint32_t(size_t, int32_t, int32_t, int32_t)>& fill);

}  // namespace hostsim
