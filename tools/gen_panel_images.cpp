// Draws the panel's three built-in pictures and writes their colour words as
// the C++ source alphaview/panel_images_data.cpp. Deterministic: running it
// again gives the same file.
//
//   gen_panel_images OUTPUT.cpp
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "alphaview/panel_images.h"

namespace {

struct Rgb {
  double r, g, b;
};

// The whole panel area below the minisliders, in panel coordinates.
constexpr int kWidth = kPanelBodyWidth;
constexpr int kTop = kPanelBodyY;
constexpr int kBottom = kPanelBodyY + kPanelBodyHeight;

struct Canvas {
  std::vector<Rgb> px = std::vector<Rgb>(static_cast<size_t>(kWidth * kBottom), Rgb{0, 0, 0});
  Rgb& at(int x, int y) { return px[static_cast<size_t>(y * kWidth + x)]; }
  void set(int x, int y, Rgb c) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kBottom) at(x, y) = c;
  }
  void blend(int x, int y, Rgb c, double a) {
    if (x < 0 || x >= kWidth || y < 0 || y >= kBottom || a <= 0) return;
    a = std::min(a, 1.0);
    Rgb& p = at(x, y);
    p = Rgb{p.r + (c.r - p.r) * a, p.g + (c.g - p.g) * a, p.b + (c.b - p.b) * a};
  }
};

// A small fixed generator, so that the mottling is the same on every run.
struct Noise {
  uint32_t state = 0x2545F491u;
  double next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state & 0xFFFFFF) / double(0xFFFFFF);
  }
};

void background(Canvas& c, int y0, int y1, Noise& n) {
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double d = (n.next() - 0.5) * 14.0;
      const double tint = (n.next() - 0.5) * 6.0;
      c.set(x, y, Rgb{161 + d, 160 + d, 163 + d + tint});
    }
}

// The half-ring around (33, 84): bronze rim, and inside it a grey band from
// white at the left end over mid grey at the top to black at the right end.
void ring(Canvas& c, bool reversed) {
  const double cx = 33, cy = 84;
  for (int y = 50; y <= 85; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      if (y > cy + 0.5) continue;
      const double angle = std::atan2(cy - y, x - cx);  // pi at the left end, 0 at the right
      double t = 1.0 - angle / std::numbers::pi;        // 0 left, 1 right
      t = std::clamp(t, 0.0, 1.0);
      if (d >= 28.5 && d < 31.0) {
        const double shade = 0.85 + 0.15 * std::cos(angle - std::numbers::pi / 3);
        c.set(x, y, Rgb{201 * shade, 141 * shade, 44 * shade});
      } else if (d >= 26.5 && d < 28.5) {
        const double g = 255.0 * (reversed ? t : 1.0 - t);
        c.set(x, y, Rgb{g, g, g});
      }
    }
}

// A chevron: filled light triangle with a dark outline, pointing dir.
void chevron(Canvas& c, int x0, int y0, int x1, int y1, char dir) {
  const Rgb light{230, 232, 236}, dark{40, 42, 60};
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      double u, v;  // u along the pointing direction 0..1, v across -1..1
      const double w = x1 - x0, h = y1 - y0;
      switch (dir) {
        case 'u':
          u = (y1 - y) / h;
          v = (x - (x0 + w / 2)) / (w / 2);
          break;
        case 'd':
          u = (y - y0) / h;
          v = (x - (x0 + w / 2)) / (w / 2);
          break;
        case 'l':
          u = (x1 - x) / w;
          v = (y - (y0 + h / 2)) / (h / 2);
          break;
        default:
          u = (x - x0) / w;
          v = (y - (y0 + h / 2)) / (h / 2);
          break;
      }
      const double edge = 1.0 - u;  // half-width of the triangle at u
      const double inside = edge - std::abs(v);
      if (inside < 0) continue;
      const double scale = dir == 'u' || dir == 'd' ? w / 2 : h / 2;
      c.set(x, y, inside * scale < 1.2 || u * (dir == 'u' || dir == 'd' ? h : w) < 1.0 ? dark : light);
    }
}

void ball(Canvas& c, bool exclamation) {
  const double cx = 33, cy = 84, r = 13;
  for (int y = 70; y <= 98; ++y)
    for (int x = 19; x <= 47; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      // Soft shadow to the lower right.
      const double sd = std::hypot(x - cx - 2, y - cy - 2);
      if (d > r && sd <= r + 1.5) c.blend(x, y, Rgb{90, 90, 100}, 0.35 * (r + 1.5 - sd));
      if (d > r + 0.5) continue;
      const double light = std::clamp(1.0 - std::hypot(x - (cx - 5), y - (cy - 5)) / 20.0, 0.0, 1.0);
      Rgb blue{51 * (0.6 + 0.4 * light), 54 * (0.6 + 0.4 * light), 239 * (0.7 + 0.3 * light)};
      c.blend(x, y, blue, std::clamp(r + 0.5 - d, 0.0, 1.0));
      const double hl = std::hypot(x - (cx - 6.5), y - (cy - 6.5));
      if (hl < 2.5) c.blend(x, y, Rgb{255, 255, 255}, std::clamp(2.5 - hl, 0.0, 1.0));
    }
  if (!exclamation) return;
  // A wedge from four pixels wide at the top to two, then the dot.
  const Rgb yellow{255, 235, 31};
  for (int y = 78; y <= 90; ++y)
    for (int x = 30; x <= 33; ++x) {
      const bool wide = y <= 81;
      const bool bar = y <= 86 && (wide || (x >= 31 && x <= 32));
      const bool dot = y >= 89 && x >= 31 && x <= 32;
      if (bar || dot) c.set(x, y, yellow);
    }
}

void separators(Canvas& c) {
  for (int x = 0; x < kWidth; ++x) {
    c.set(x, 111, Rgb{225, 225, 228});
    c.set(x, 112, Rgb{96, 96, 104});
  }
}

void arrow_right(Canvas& c, int x0, int x1, int y) {
  const Rgb black{0, 0, 0};
  for (int x = x0; x <= x1; ++x) c.set(x, y, black);
  for (int k = 1; k <= 3; ++k) {
    c.set(x1 - k, y - k, black);
    c.set(x1 - k, y + k, black);
  }
}

// Bottom left: an arrow into a blue and white floppy disk.
void floppy(Canvas& c) {
  arrow_right(c, 3, 10, 121);
  const Rgb blue{40, 70, 200}, white{245, 245, 245}, dark{20, 30, 90};
  for (int y = 114; y <= 127; ++y)
    for (int x = 11; x <= 22; ++x) {
      const bool border = x == 11 || x == 22 || y == 114 || y == 127;
      const bool label = x >= 13 && x <= 20 && y >= 115 && y <= 119;
      const bool shutter = x >= 14 && x <= 19 && y >= 122 && y <= 126;
      c.set(x, y, border ? dark : label ? white : shutter ? Rgb{170, 175, 190} : blue);
    }
}

// Bottom right: an arrow pointing at a light grey monitor.
void monitor(Canvas& c) {
  arrow_right(c, 40, 47, 121);
  const Rgb grey{200, 202, 206}, dark{70, 72, 80}, screen{60, 90, 130};
  for (int y = 114; y <= 129; ++y)
    for (int x = 48; x <= 61; ++x) {
      if (y <= 125) {
        const bool border = x == 48 || x == 61 || y == 114 || y == 125;
        const bool glass = x >= 50 && x <= 59 && y >= 116 && y <= 123;
        c.set(x, y, border ? dark : glass ? screen : grey);
      } else if (y <= 127) {
        if (x >= 53 && x <= 56) c.set(x, y, grey);
      } else if (x >= 50 && x <= 59) {
        c.set(x, y, y == 129 ? dark : grey);
      }
    }
}

Canvas draw_body(bool inverted) {
  Canvas c;
  Noise n;
  background(c, kTop, kBottom, n);
  ring(c, inverted);
  chevron(c, 24, 59, 40, 68, 'u');
  chevron(c, 24, 100, 40, 108, 'd');
  chevron(c, 8, 76, 16, 92, 'l');
  chevron(c, 48, 76, 57, 92, 'r');
  ball(c, inverted);
  separators(c);
  floppy(c);
  monitor(c);
  return c;
}

// An opaque colour word: red in bits 31-24, green 23-16, blue 15-8.
uint32_t colour_word(const Rgb& p) {
  auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
  return byte(p.r) << 24 | byte(p.g) << 16 | byte(p.b) << 8 | 0xFFu;
}

// Three number fields with light separators.
std::vector<uint32_t> draw_top() {
  Noise n;
  n.state = 0x9E3779B9u;
  std::vector<uint32_t> out;
  for (int y = 0; y < kPanelTopHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      Rgb p;
      if (x == 21 || x == 44) {
        p = Rgb{235, 235, 235};
      } else if (x >= 22 && x <= 43) {
        p = n.next() < 0.35 ? Rgb{165, 166, 189} : Rgb{165, 166, 165};
      } else {
        const double speck = n.next() < 0.04 ? 8.0 : 0.0;
        p = Rgb{138 + speck, 139 + speck, 138 + speck};
      }
      out.push_back(colour_word(p));
    }
  return out;
}

std::vector<uint32_t> rows(Canvas& c, int y0, int y1) {
  std::vector<uint32_t> out;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < kWidth; ++x) out.push_back(colour_word(c.at(x, y)));
  return out;
}

void write_array(FILE* f, const char* name, const char* size, const std::vector<uint32_t>& words) {
  std::fprintf(f, "\nconst uint32_t %s[%s] = {\n", name, size);
  for (size_t i = 0; i < words.size(); ++i)
    std::fprintf(f, "%s0x%08X,%s", i % 6 == 0 ? "    " : " ", words[i],
                 i % 6 == 5 || i + 1 == words.size() ? "\n" : "");
  std::fprintf(f, "};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_panel_images OUTPUT.cpp\n");
    return 2;
  }
  Canvas body = draw_body(false);
  Canvas inverted = draw_body(true);
  FILE* f = std::fopen(argv[1], "w");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(f,
               "// The panel's built-in pictures as colour words (red in bits 31-24, green\n"
               "// 23-16, blue 15-8, alpha 7-0). Written by tools/gen_panel_images; do not edit.\n"
               "#include \"alphaview/panel_images.h\"\n");
  write_array(f, "panel_top_pixels", "kPanelTopWidth * kPanelTopHeight", draw_top());
  write_array(f, "panel_body_pixels", "kPanelBodyWidth * kPanelBodyHeight", rows(body, kTop, kBottom));
  write_array(f, "panel_invert_pixels", "kPanelInvertWidth * kPanelInvertHeight",
              rows(inverted, kPanelInvertY, kPanelInvertY + kPanelInvertHeight));
  return std::fclose(f) == 0 ? 0 : 1;
}
