/*
 * Moves decoded images in and out of a list searched linearly by key, with bytes kept equal to the
 * sizes of the images in it.
 */
#include "hostsim/files/kept_images.h"

#include <algorithm>

namespace hostsim {

namespace {

size_t size_of(const Image& image) { return image.pixels.size() * sizeof(uint32_t); }

template <class Images>
auto position_of(Images& images, KeptImages::Key key) {
  return std::find_if(images.begin(), images.end(), [&](const auto& e) { return e.first == key; });
}

}  // namespace

std::optional<Image> take_kept(KeptImages& kept, KeptImages::Key key) {
  const auto it = position_of(kept.images, key);
  if (it == kept.images.end()) return std::nullopt;
  std::optional<Image> taken(std::move(it->second));
  // Measured on taken, since the list's entry has already been moved from.
  kept.bytes -= size_of(*taken);
  kept.images.erase(it);
  return taken;
}

bool is_kept(const KeptImages& kept, KeptImages::Key key) { return position_of(kept.images, key) != kept.images.end(); }

bool keep_image(KeptImages& kept, KeptImages::Key key, Image&& image) {
  const size_t size = size_of(image);
  if (size == 0 || size > kept.budget || is_kept(kept, key)) return false;
  // Ends with the list empty at the latest, as size fits the budget: with budget 100, bytes 90 and
  // size 30, it drops images until bytes is at most 70.
  while (kept.bytes + size > kept.budget) {
    kept.bytes -= size_of(kept.images.back().second);
    kept.images.pop_back();
  }
  kept.images.emplace_front(key, std::move(image));
  kept.bytes += size;
  return true;
}

}  // namespace hostsim
