/*
 * Paints a panel into a fresh RGBA image by software, layer upon layer: background, minisliders,
 * the recorded drawings in their order, then outlines. Painter carries the image and the scale
 * through the helpers. Pictures and text go through cell, which turns a panel pixel into a square
 * of picture pixels, while lines and outlines call dot at picture resolution. Both end in dot,
 * which does the clipping.
 */
#include "hostsim/files/panel_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/panel_interface.h"

namespace hostsim {

namespace {

// 3 x 5 glyphs, one row a byte, bit 2 the leftmost column.
struct Glyph {
  char c;
  uint8_t rows[5];
};
// Each row's number is its bit pattern: the 4 is 5, 5, 7, 1, 1, that is 101, 101, 111, 001, 001.
constexpr Glyph kFont[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'-', {0, 0, 7, 0, 0}}, {'.', {0, 0, 0, 0, 2}},
};
constexpr uint8_t kUnknownGlyph[5] = {7, 5, 5, 5, 7};

const uint8_t* glyph(char c) {
  for (const Glyph& g : kFont)
    if (g.c == c) return g.rows;
  return kUnknownGlyph;
}

struct Painter {
  Image image;
  int32_t scale;

  void dot(int64_t x, int64_t y, uint8_t r, uint8_t g, uint8_t b) {
    // Callers pass coordinates unclipped and rely on this test; 64-bit values keep their scaled
    // sums from overflowing before it.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    const uint8_t bytes[4] = {r, g, b, 255};
    // Copying bytes rather than shifting them into a word gives R, G, B, A in memory on any byte
    // order.
    std::memcpy(&image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)],
                bytes, 4);
  }
  // One panel pixel, scale x scale picture pixels.
  void cell(int64_t px, int64_t py, uint8_t r, uint8_t g, uint8_t b) {
    for (int32_t j = 0; j < scale; ++j)
      for (int32_t i = 0; i < scale; ++i) dot(px * scale + i, py * scale + j, r, g, b);
  }
};

}  // namespace

namespace {

void paint_picture(Painter& p, const PanelDrawing& d, const ChannelOrder& channel_position) {
  // A host that keeps no pictures' pixels paints their places empty.
  if (d.pixels.size() != static_cast<size_t>(d.width) * static_cast<size_t>(d.height)) return;
  for (int32_t y = 0; y < d.height; ++y)
    for (int32_t x = 0; x < d.width; ++x) {
      const auto c = rgba_of(d.pixels[static_cast<size_t>(y) * static_cast<size_t>(d.width) + static_cast<size_t>(x)],
                             channel_position);
      p.cell(d.x + x, d.y + y, c[0], c[1], c[2]);
    }
}

void paint_text(Painter& p, const PanelDrawing& d) {
  int64_t x = d.x;
  for (char ch : d.text) {
    const uint8_t* rows = glyph(ch);
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 3; ++i)
        if (rows[j] & (4 >> i)) p.cell(x + i, d.y + j, 255, 255, 255);
    // Three columns and one blank: in "12" at x = 10 the digits start at 10 and 14.
    x += 4;
  }
}

void paint_line(Painter& p, const PanelDrawing& d, int32_t scale) {
  // The colour word is 0xAARRGGBB; the line is sampled at picture resolution.
  const auto r = static_cast<uint8_t>(d.colour >> 16), g = static_cast<uint8_t>(d.colour >> 8),
             b = static_cast<uint8_t>(d.colour);
  // The ends are 16.16 fixed point in panel pixels: 98304 is 1.5, which at scale 4 lands on
  // picture pixel 6.
  const double x1 = d.fx1 / 65536.0 * scale, y1 = d.fy1 / 65536.0 * scale;
  const double x2 = d.fx2 / 65536.0 * scale, y2 = d.fy2 / 65536.0 * scale;
  // Two samples per pixel of the longer axis leave no gaps: 30 pixels give 60 steps. The lower
  // bound of 1 keeps a zero-length line from dividing by zero, and the upper one limits the work.
  const int steps = static_cast<int>(std::clamp(std::max(std::abs(x2 - x1), std::abs(y2 - y1)) * 2.0, 1.0, 1e5));
  const int thick = std::max(1, scale / 2);
  for (int s = 0; s <= steps; ++s) {
    const double t = static_cast<double>(s) / steps;
    const auto x = static_cast<int64_t>(std::floor(x1 + (x2 - x1) * t));
    const auto y = static_cast<int64_t>(std::floor(y1 + (y2 - y1) * t));
    for (int j = 0; j < thick; ++j)
      for (int i = 0; i < thick; ++i) p.dot(x + i, y + j, r, g, b);
  }
}

// Control outlines, thin, so that a person sees where each one reacts.
void paint_outline(Painter& p, const Control& c, int32_t scale) {
  // The far edges are drawn one pixel inside: y = 2 and height = 3 at scale 4 cover rows 8 to 19.
  for (int64_t x = static_cast<int64_t>(c.x) * scale; x < static_cast<int64_t>(c.x + c.width) * scale; ++x) {
    p.dot(x, static_cast<int64_t>(c.y) * scale, 0, 200, 255);
    p.dot(x, static_cast<int64_t>(c.y + c.height) * scale - 1, 0, 200, 255);
  }
  for (int64_t y = static_cast<int64_t>(c.y) * scale; y < static_cast<int64_t>(c.y + c.height) * scale; ++y) {
    p.dot(static_cast<int64_t>(c.x) * scale, y, 0, 200, 255);
    p.dot(static_cast<int64_t>(c.x + c.width) * scale - 1, y, 0, 200, 255);
  }
}

}  // namespace

Image paint_panel(const Panel& panel, const ChannelOrder& channel_position, int32_t scale, bool outlines) {
  // The clamps on scale and panel size bound the picture to 32768 pixels a side and keep it from
  // being empty.
  scale = std::clamp(scale, 1, 32);
  const int32_t width = std::clamp(panel.width, 1, 1024), height = std::clamp(panel.height, 1, 1024);
  Painter p{make_image(width * scale, height * scale), scale};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) p.cell(x, y, 60, 60, 64);
  // The host's own minisliders, in the row between the pictures.
  for (const Control& c : panel.controls) {
    if (c.kind != CTLKIND_MINISLIDER) continue;
    // A bar up to 20 panel pixels long at the control's middle row, cut at the panel's right edge.
    for (int32_t x = c.x; x < std::min(width, c.x + 20); ++x) p.cell(x, c.y + c.height / 2, 200, 200, 210);
  }
  for (const PanelDrawing& d : panel.drawn) {
    switch (d.kind) {
      case PanelDrawing::kImage: paint_picture(p, d, channel_position); break;
      case PanelDrawing::kPrint: paint_text(p, d); break;
      case PanelDrawing::kLine: paint_line(p, d, scale); break;
    }
  }
  // Drawn last, so that no picture or text covers them.
  if (outlines)
    for (const Control& c : panel.controls) paint_outline(p, c, scale);
  return p.image;
}

}  // namespace hostsim
