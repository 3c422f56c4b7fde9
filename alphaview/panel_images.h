// The panel's three built-in pictures. The stored pictures hold colour words
// (red in bits 31-24, green 23-16, blue 15-8, alpha 7-0) and are never
// changed; each channel order a host asks for gets its own converted copy.
#pragma once

#include <cstdint>

#include "host/host_record.h"

constexpr int32_t kPanelTopWidth = 66, kPanelTopHeight = 15;
constexpr int32_t kPanelBodyWidth = 66, kPanelBodyHeight = 99;
constexpr int32_t kPanelInvertWidth = 66, kPanelInvertHeight = 42;

// Where they go on the panel: the top at (0, 0), the body below the
// minisliders, the inverted band over the body's middle.
constexpr int32_t kPanelBodyY = 32;
constexpr int32_t kPanelInvertY = 55;

// The stored colour words, row after row.
extern const uint32_t panel_top_pixels[kPanelTopWidth * kPanelTopHeight];
extern const uint32_t panel_body_pixels[kPanelBodyWidth * kPanelBodyHeight];
extern const uint32_t panel_invert_pixels[kPanelInvertWidth * kPanelInvertHeight];

struct PanelPictures {
  PixelBlock panel_top_image;
  PixelBlock panel_body_image;
  PixelBlock panel_invert_image;
};

// The pictures in the record's channel order, converted the first time that
// order is asked for and kept for the library's life; null when memory is short.
const PanelPictures* panel_pictures_for(const HostRecord& host);
