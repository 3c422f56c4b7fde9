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

const Image* find_kept(KeptImages& kept, KeptImages::Key key) {
  const auto it = position_of(kept.images, key);
  if (it == kept.images.end()) return nullptr;
  kept.images.splice(kept.images.begin(), kept.images, it);
  return &kept.images.front().second;
}

bool is_kept(const KeptImages& kept, KeptImages::Key key) {
  return position_of(kept.images, key) != kept.images.end();
}

void keep_image(KeptImages& kept, KeptImages::Key key, const Image& image) {
  const size_t size = size_of(image);
  if (size > kept.budget || find_kept(kept, key) != nullptr) return;
  while (kept.bytes + size > kept.budget) {
    kept.bytes -= size_of(kept.images.back().second);
    kept.images.pop_back();
  }
  kept.images.emplace_front(key, image);
  kept.bytes += size;
}

}  // namespace hostsim
