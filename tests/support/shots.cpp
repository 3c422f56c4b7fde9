#include "support/shots.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace shots {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kUnitWidth = 960;

// A canvas in units of the 960 x 540 layout, drawn at s pixels a unit.
struct Canvas {
  Matte m;
  double s = 1;
  float& at(int32_t x, int32_t y) {
    return m.alpha[static_cast<size_t>(y) * static_cast<size_t>(m.width) + static_cast<size_t>(x)];
  }
};

Canvas canvas(int32_t width, int32_t height) {
  Canvas c;
  c.m = {width, height, std::vector<float>(static_cast<size_t>(width) * static_cast<size_t>(height), 0.0f)};
  c.s = width / kUnitWidth;
  return c;
}

struct Point {
  double x, y;
};

// How two alphas combine: the larger (one opaque body), or as layers over
// each other (strands, smoke).
enum class Join { kMax, kOver };

float joined(float a, float b, Join j) { return j == Join::kMax ? std::max(a, b) : 1.0f - (1.0f - a) * (1.0f - b); }

// A capsule from p to q of radius r, its edge a linear ramp soft wide,
// level its alpha at the core; all in units.
void capsule(Canvas& c, Point p, Point q, double r, double soft, double level = 1.0, Join join = Join::kMax) {
  const double s = c.s, rp = r * s, half = std::max(1.0, soft * s) / 2;
  const double px = p.x * s, py = p.y * s, qx = q.x * s, qy = q.y * s;
  const double dx = qx - px, dy = qy - py, len2 = std::max(1e-9, dx * dx + dy * dy);
  const auto x0 = std::max(0, static_cast<int32_t>(std::floor(std::min(px, qx) - rp - half - 1)));
  const auto x1 = std::min(c.m.width - 1, static_cast<int32_t>(std::ceil(std::max(px, qx) + rp + half + 1)));
  const auto y0 = std::max(0, static_cast<int32_t>(std::floor(std::min(py, qy) - rp - half - 1)));
  const auto y1 = std::min(c.m.height - 1, static_cast<int32_t>(std::ceil(std::max(py, qy) + rp + half + 1)));
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      const double fx = x + 0.5 - px, fy = y + 0.5 - py;
      const double t = std::clamp((fx * dx + fy * dy) / len2, 0.0, 1.0);
      const double d = std::hypot(fx - t * dx, fy - t * dy);
      const double a = std::clamp((rp + half - d) / (2 * half), 0.0, 1.0) * level;
      if (a > 0) c.at(x, y) = joined(c.at(x, y), static_cast<float>(a), join);
    }
}

void disc(Canvas& c, Point p, double r, double soft, double level = 1.0, Join join = Join::kMax) {
  capsule(c, p, p, r, soft, level, join);
}

// A box blur along x, length units long: the motion blur of a horizontal move.
void motion_blur(Canvas& c, double length) {
  const auto n = static_cast<int32_t>(std::lround(length * c.s));
  if (n <= 1) return;
  std::vector<float> row(static_cast<size_t>(c.m.width));
  for (int32_t y = 0; y < c.m.height; ++y) {
    double sum = 0;
    float* line = &c.at(0, y);
    std::copy(line, line + c.m.width, row.begin());
    for (int32_t x = 0; x < c.m.width + n / 2; ++x) {
      if (x < c.m.width) sum += row[static_cast<size_t>(x)];
      if (x - n >= 0) sum -= row[static_cast<size_t>(x - n)];
      if (x - n / 2 >= 0) line[x - n / 2] = static_cast<float>(sum / n);
    }
  }
}

// A small fast generator, so that each frame's grain is its own and repeatable.
struct Noise {
  uint64_t state;
  explicit Noise(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double uniform() {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
  }
  double gauss() {
    const double u = std::max(1e-12, uniform()), v = uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * kPi * v);
  }
};

// Grain of sigma on every pixel of the matte (core and soft edge), clamped to 0..1.
void grain(Canvas& c, double sigma, uint64_t seed) {
  Noise noise(seed);
  for (float& a : c.m.alpha)
    if (a > 0) a = static_cast<float>(std::clamp(a + sigma * noise.gauss(), 0.0, 1.0));
}

// A figure's pose: the angles from straight down of each limb's two parts,
// in degrees, the lower one relative to the upper.
struct Pose {
  double arm_near, elbow_near, arm_far, elbow_far, leg_near, knee_near, leg_far, knee_far;
};

Point along(Point from, double degrees, double length) {
  const double a = degrees * kPi / 180;
  return {from.x + length * std::sin(a), from.y + length * std::cos(a)};
}

// A figure seen from the side, facing +x, standing on y = ground, k times
// the size of the main one: head, neck, torso, two arms, two legs.
void figure(Canvas& c, double x, double ground, double k, const Pose& p, double soft) {
  const Point hip{x, ground - 185 * k}, shoulder{x, ground - 300 * k};
  auto limb = [&](Point from, double upper_angle, double bend, double upper, double lower, double r0, double r1) {
    const Point joint = along(from, upper_angle, upper * k), end = along(joint, upper_angle + bend, lower * k);
    capsule(c, from, joint, r0 * k, soft);
    capsule(c, joint, end, r1 * k, soft);
  };
  limb(hip, p.leg_far, p.knee_far, 95, 90, 16, 13);
  limb(shoulder, p.arm_far, p.elbow_far, 78, 72, 11, 9);
  capsule(c, {x, ground - 195 * k}, {x, ground - 295 * k}, 30 * k, soft);  // the torso
  capsule(c, {x, ground - 300 * k}, {x, ground - 345 * k}, 10 * k, soft);  // the neck
  disc(c, {x, ground - 370 * k}, 26 * k, soft);                            // the head
  limb(hip, p.leg_near, p.knee_near, 95, 90, 16, 13);
  limb(shoulder, p.arm_near, p.elbow_near, 78, 72, 11, 9);
}

// A walk's pose at phase (radians): arms and legs swing against each other,
// knees bend as the leg comes back.
Pose walking(double phase) {
  const double s = std::sin(phase), b = std::cos(phase);
  return {40 * s,  25 + 20 * b,
          -40 * s, 25 - 20 * b,
          -32 * s, -10 - 25 * std::max(0.0, b),
          32 * s,  -10 - 25 * std::max(0.0, -b)};
}

// Poses held for 4 to 8 frames, as a figure animated on fours and eights:
// the pose of frame n, turned by a sixth of a stride at each change.
double held_phase(int n, double start) {
  static const std::array<int, 8> kHolds{5, 4, 7, 6, 8, 4, 6, 5};
  int pose = 0;
  for (int left = n; left >= kHolds[static_cast<size_t>(pose) % kHolds.size()]; ++pose)
    left -= kHolds[static_cast<size_t>(pose) % kHolds.size()];
  return start + pose * kPi / 3;
}

// The walker of most shots: it crosses the frame at speed units a frame,
// its limbs passing in front of its body, with motion blur along its path.
void walker(Canvas& c, int n, double x0, double speed, double k = 1, double start = 0) {
  figure(c, x0 + speed * n, 520, k, walking(held_phase(n, start)), 4);
}

// The torso's middle, where the planted holes go, of the walker above.
Point torso_of(int n, double x0, double speed, double k = 1) { return {x0 + speed * n, 520 - 245 * k}; }

// A pixel of the torso's core, at a size (the planted one-pixel holes).
void clear_pixel(Canvas& c, Point p) {
  const auto x = static_cast<int32_t>(p.x * c.s), y = static_cast<int32_t>(p.y * c.s);
  if (x >= 0 && y >= 0 && x < c.m.width && y < c.m.height) c.at(x, y) = 0;
}

// A hole of radius r units at p: the keyer let the plate through.
void hole(Canvas& c, Point p, double r) {
  const double s = c.s, rp = r * s;
  for (int32_t y = std::max(0, static_cast<int32_t>((p.y - r) * s) - 2);
       y <= std::min(c.m.height - 1, static_cast<int32_t>((p.y + r) * s) + 2); ++y)
    for (int32_t x = std::max(0, static_cast<int32_t>((p.x - r) * s) - 2);
         x <= std::min(c.m.width - 1, static_cast<int32_t>((p.x + r) * s) + 2); ++x) {
      const double d = std::hypot(x + 0.5 - p.x * s, y + 0.5 - p.y * s);
      const auto keep = static_cast<float>(std::clamp(d - rp + 0.5, 0.0, 1.0));
      c.at(x, y) *= keep;
    }
}

// Twenty-five opaque specks, 2 to 3.5 units in radius, round p, away from the figure.
void specks(Canvas& c, Point p) {
  Noise noise(77);
  for (int i = 0; i < 25; ++i) {
    const Point at{p.x + 70 * (noise.uniform() - 0.5), p.y + 50 * (noise.uniform() - 0.5)};
    disc(c, at, 2 + 1.5 * noise.uniform(), 1.0);
  }
}

// Where the faults go: a hole in the torso, one-pixel holes in its core, the
// specks in a clear place away from the figure.
constexpr Point kClearPlace{760, 140};
Point hole_centre(Point torso) { return {torso.x, torso.y - 10}; }
Point pixel_hole(Point torso, int i) { return {torso.x - 12 + 5 * i, torso.y + 10 + 6 * (i % 2)}; }

// The box round a fault in units, given where the figure's torso is.
Place place_of(Fault fault, Point torso) {
  switch (fault) {
    case Fault::kHole: {
      const Point c = hole_centre(torso);
      return {c.x - 18, c.y - 18, c.x + 18, c.y + 18};
    }
    case Fault::kPixelHoles:
      return {pixel_hole(torso, 0).x, pixel_hole(torso, 0).y, pixel_hole(torso, 5).x, pixel_hole(torso, 1).y};
    case Fault::kSpecks: return {kClearPlace.x - 39, kClearPlace.y - 29, kClearPlace.x + 39, kClearPlace.y + 29};
    default: return {0, 0, kUnitWidth, kUnitWidth * 9 / 16};
  }
}

// The faults planted in frame n, given where the figure's torso is.
void plant(Canvas& c, const std::vector<Planted>& planted, int n, Point torso) {
  for (const Planted& p : planted) {
    if (p.frame != n) continue;
    switch (p.fault) {
      case Fault::kHole: hole(c, hole_centre(torso), 18); break;
      case Fault::kPixelHoles:
        for (int i = 0; i < 6; ++i) clear_pixel(c, pixel_hole(torso, i));
        break;
      case Fault::kSpecks: specks(c, kClearPlace); break;
      case Fault::kFlicker80:
      case Fault::kFlicker70: {
        const float k = p.fault == Fault::kFlicker80 ? 0.8f : 0.7f;
        for (float& a : c.m.alpha) a *= k;
        break;
      }
      case Fault::kEmpty: std::fill(c.m.alpha.begin(), c.m.alpha.end(), 0.0f); break;
    }
  }
}

// What every shot's frames go through once drawn: the blur of the motion,
// then grain of sigma 0.03 on the core and the soft edge.
void finish(Canvas& c, double blur, int n, uint64_t shot) {
  motion_blur(c, blur);
  grain(c, 0.03, shot * 1000 + static_cast<uint64_t>(n));
}

}  // namespace

namespace {

// A head of fine strands, semi-transparent, waving so that they cross.
void strands(Canvas& c, int n) {
  const Point head{480, 250};
  disc(c, head, 42, 4);
  for (int i = 0; i < 40; ++i) {
    const double base = 2 * kPi * i / 40;
    Point p = along(head, base * 180 / kPi, 38);
    for (int j = 0; j < 9; ++j) {
      const double bend = 35 * std::sin(0.45 * j + 0.35 * n + 1.7 * i);
      const Point q = along(p, base * 180 / kPi + bend, 18);
      capsule(c, p, q, 0.7, 1.0, 0.55, Join::kOver);
      p = q;
    }
  }
}

// Smoke: soft wisps drifting up and across, thinning as they go.
void smoke(Canvas& c, int n) {
  Noise noise(5);
  for (int i = 0; i < 14; ++i) {
    const double x = 200 + 560 * noise.uniform(), y = 150 + 300 * noise.uniform(), r = 30 + 40 * noise.uniform();
    disc(c, {x + 2.5 * n, y - 3.0 * n}, r + 0.8 * n, 60, 0.3 - 0.004 * n, Join::kOver);
  }
}

// A shot whose frames are a scene, blurred and grained, the faults planted
// in; scene draws frame n, and torso says where the walker's torso is, for
// the faults.
Shot scene_shot(std::string name, int frames, uint64_t seed, double blur, std::function<void(Canvas&, int)> scene,
                std::vector<Planted> planted = {}, std::function<Point(int)> torso = nullptr) {
  Shot shot{std::move(name), frames, nullptr, planted, nullptr};
  shot.draw = [=](int n, int32_t width, int32_t height) {
    Canvas c = canvas(width, height);
    scene(c, n);
    finish(c, blur, n, seed);
    if (torso) plant(c, planted, n, torso(n));
    return c.m;
  };
  shot.where = [=](const Planted& p, int32_t width) {
    const double s = width / kUnitWidth;
    const Place u = place_of(p.fault, torso ? torso(p.frame) : Point{0, 0});
    return Place{u.x0 * s, u.y0 * s, u.x1 * s, u.y1 * s};
  };
  return shot;
}

// The walker at 7 units a frame, the gap between its arms and body moving with it.
void walk(Canvas& c, int n) { walker(c, n, 240, 7); }
Point walk_torso(int n) { return torso_of(n, 240, 7); }

// A fade's level at frame n: 1, down to 0 over `down` frames from `from`,
// held at 0 for `hold`, back up over `up`.
double fade(int n, int from, int down, int hold, int up) {
  if (n < from) return 1;
  if (n < from + down) return 1 - static_cast<double>(n - from + 1) / (down + 1);
  if (n < from + down + hold) return 0;
  if (n < from + down + hold + up) return static_cast<double>(n - from - down - hold + 1) / (up + 1);
  return 1;
}

std::function<void(Canvas&, int)> faded(int from, int down, int hold, int up) {
  return [=](Canvas& c, int n) {
    walk(c, n);
    const auto k = static_cast<float>(fade(n, from, down, hold, up));
    for (float& a : c.m.alpha) a *= k;
  };
}

}  // namespace

std::vector<Shot> all_shots() {
  std::vector<Shot> all;
  all.push_back(scene_shot("walk", 32, 1, 4, walk,
                           {{6, Fault::kHole},
                            {11, Fault::kPixelHoles},
                            {16, Fault::kSpecks},
                            {20, Fault::kFlicker80},
                            {25, Fault::kFlicker70},
                            {29, Fault::kEmpty}},
                           walk_torso));
  all.push_back(scene_shot("long walk", 48, 2, 2, [](Canvas& c, int n) { walker(c, n, 300, 3, 1, 1.0); }));
  all.push_back(scene_shot("dissolve", 32, 3, 4, faded(5, 8, 4, 8)));
  all.push_back(scene_shot("fast fades", 24, 4, 4, [](Canvas& c, int n) {
    walk(c, n);
    const auto k = static_cast<float>(std::min(fade(n, 4, 2, 1, 2), fade(n, 13, 1, 3, 2)));
    for (float& a : c.m.alpha) a *= k;
  }));
  all.push_back(scene_shot("entering and leaving", 32, 5, 6, [](Canvas& c, int n) {
    walker(c, n, 380, 4);
    walker(c, n, 1080, -16, 0.9, 2.0);  // runs in from the right, past the first
    walker(c, n, 140, -12, 0.85, 4.0);  // walks out at the left
  }));
  all.push_back(scene_shot("cut", 32, 6, 4, [](Canvas& c, int n) {
    if (n < 14) walker(c, n, 200, 7);
    else walker(c, n, 520, 7, 0.8, 2.5);
  }));
  all.push_back(scene_shot("strands", 32, 7, 0, strands));
  all.push_back(scene_shot("smoke", 32, 8, 0, smoke));
  all.push_back(scene_shot("runner", 32, 9, 40, [](Canvas& c, int n) { walker(c, n, -60, 45, 0.35, 0.5); }));
  return all;
}

const char* check_of(Fault fault) {
  switch (fault) {
    case Fault::kHole:
    case Fault::kPixelHoles: return "hole";
    case Fault::kSpecks: return "speck";
    case Fault::kFlicker80:
    case Fault::kFlicker70: return "flicker";
    case Fault::kEmpty: return "empty";
  }
  return "";
}

std::vector<uint8_t> alpha_bytes(const Matte& matte) {
  std::vector<uint8_t> out(matte.alpha.size());
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<uint8_t>(std::floor(std::clamp(static_cast<double>(matte.alpha[i]), 0.0, 1.0) * 255 + 0.5));
  return out;
}

}  // namespace shots
