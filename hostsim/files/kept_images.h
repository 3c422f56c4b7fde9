// The images a viewer showed lately, kept decoded up to a number of bytes:
// stepping back to an image, or playing a range to and fro, takes it from
// memory instead of reading its file again. The one used longest ago goes
// first when the bytes run out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <utility>

#include "hostsim/base/image.h"

namespace hostsim {

struct KeptImages {
  using Key = std::pair<size_t, size_t>;  // the layer's index, the image's index in it
  size_t budget = 0;                      // bytes; 0 keeps nothing
  size_t bytes = 0;
  std::list<std::pair<Key, Image>> images;  // the one used last first
};

// The image kept under key, taken out: the host holds it while it is shown
// and gives it back when it lets it go. Empty when none is kept.
std::optional<Image> take_kept(KeptImages& kept, KeptImages::Key key);

bool is_kept(const KeptImages& kept, KeptImages::Key key);

// Keeps image under key as the one used last, dropping those used longest
// ago until the budget holds. An empty image (a file that could not be read,
// to be read again), one larger than the whole budget, or one already kept,
// is not kept.
// Whether it was kept: image is left as it was when not.
bool keep_image(KeptImages& kept, KeptImages::Key key, Image&& image);

}  // namespace hostsim
