// The current image as the host's viewer shows it: opaque, its colour as
// the pixels hold it, or composited over a checkerboard where it is
// transparent.
#pragma once

#include <cstdint>
#include <string>

#include "hostsim/base/image.h"

namespace hostsim {

// RGBA bytes in memory order (channel positions 0, 1, 2, 3), alpha 255.
// With checker, each pixel is blended over 8 x 8 squares of light and dark
// grey by its alpha; without, alpha is dropped.
Image viewer_picture(const Image& view, const ChannelOrder& channel_position, bool checker);

// The picture with its alpha, in memory order (channel positions 0, 1, 2, 3).
Image rgba_picture(const Image& image, const ChannelOrder& channel_position);

// The view packed small for a page that draws it: one byte a pixel when
// every pixel shown is grey (the plug-in's preview), else RGBA.
struct ViewBytes {
  std::string bytes;
  int32_t width = 0, height = 0;
  int channels = 4;
};

// A part of an image, in its pixels; empty (no width or height) means all of it.
struct Region {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Region&) const = default;
};

// The region within the image's bounds; the whole image when it is empty
// or lies outside.
Region clipped_region(const Image& image, Region region);

// Where two views of one size differ within a region of them (clipped as
// clipped_region clips it): white where any channel of a pixel differs (as
// `hostsim compare` counts a difference at threshold 0), black where they
// are equal, opaque, the region's size. Reduced as a grey view is, an
// isolated differing pixel stays. Empty for views of two sizes.
Image grey_difference(const Image& a, const Image& b, Region region);

// The region of the view shrunk to fit within fit_width x fit_height when
// those are positive and smaller, its proportions kept, never larger than it
// is. A grey view is reduced by the extremes of each block, so that one-pixel
// holes and specks stay visible at any size; a colour one takes the nearest
// pixel and is shown opaque.
ViewBytes shrunk_view(const Image& view, const ChannelOrder& order, Region region, int32_t fit_width,
                      int32_t fit_height);
inline ViewBytes shrunk_view(const Image& view, const ChannelOrder& order, int32_t fit_width, int32_t fit_height) {
  return shrunk_view(view, order, Region{}, fit_width, fit_height);
}

// What of the source a view shows: its colour over its alpha, or one channel
// alone as grey (the names the page knows them by are in the live host's
// view table).
enum class SourceChannel { kColour, kRed, kGreen, kBlue, kAlpha, kLuminance };

// The luminance of an 8-bit colour, Rec. 709's weights in 8-bit fixed point
// (54, 183 and 19 of 256), rounded: what the luminance view shows and reads.
inline uint8_t luminance_of(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint8_t>((54u * r + 183u * g + 19u * b + 128u) >> 8);
}

// The same region of an image, for a page that shows the source: its colour
// with its alpha (RGBA, over a checkerboard of the page's own), or one
// channel as grey. Shrunk, each pixel shown is the one of its block that
// stands out most (the alpha, then the luminance, furthest from the block's
// mean), so that a one-pixel hole or speck stays visible as it does in the
// grey view; a channel alone is reduced as a grey view is.
ViewBytes shrunk_source(const Image& image, const ChannelOrder& order, Region region, int32_t fit_width,
                        int32_t fit_height, SourceChannel channel = SourceChannel::kColour);

}  // namespace hostsim
