#include "alphaview/panel_images.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "host/channel_order.h"

namespace {

constexpr std::size_t kTopCount = kPanelTopWidth * kPanelTopHeight;
constexpr std::size_t kBodyCount = kPanelBodyWidth * kPanelBodyHeight;
constexpr std::size_t kInvertCount = kPanelInvertWidth * kPanelInvertHeight;

struct ConvertedPictures {
  uint32_t key;  // the four channel positions
  PanelPictures pictures;
  uint32_t top[kTopCount];
  uint32_t body[kBodyCount];
  uint32_t invert[kInvertCount];
};

// One slot per channel order: the 24 orderings of four bytes.
std::array<std::unique_ptr<ConvertedPictures>, 24> g_converted;

PixelBlock block(int32_t width, int32_t height, uint32_t* pixels) {
  return PixelBlock{width, height, {0, 1, 2, 3}, pixels};
}

}  // namespace

const PanelPictures* panel_pictures_for(const HostRecord& host) {
  uint32_t key;
  std::memcpy(&key, host.channel_position, sizeof key);
  for (auto& slot : g_converted) {
    if (slot && slot->key == key) return &slot->pictures;
    if (slot) continue;
    auto made = std::unique_ptr<ConvertedPictures>(new (std::nothrow) ConvertedPictures);
    if (!made) return nullptr;
    made->key = key;
    // Body, top, invert: the order the host has always seen them converted in.
    std::memcpy(made->body, panel_body_pixels, sizeof made->body);
    convert_to_host_order(made->body, kBodyCount, host);
    std::memcpy(made->top, panel_top_pixels, sizeof made->top);
    convert_to_host_order(made->top, kTopCount, host);
    std::memcpy(made->invert, panel_invert_pixels, sizeof made->invert);
    convert_to_host_order(made->invert, kInvertCount, host);
    made->pictures = PanelPictures{block(kPanelTopWidth, kPanelTopHeight, made->top),
                                   block(kPanelBodyWidth, kPanelBodyHeight, made->body),
                                   block(kPanelInvertWidth, kPanelInvertHeight, made->invert)};
    slot = std::move(made);
    return &slot->pictures;
  }
  // More orders than there are orderings of four bytes: outside the interface.
  return nullptr;
}
