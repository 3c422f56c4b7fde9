// Shots made in code with what real ones have, and faults planted in them
// where the checks must find them: figures walking with their limbs passing
// in front of the body (poses held for 4 to 8 frames, so that the coverage
// steps and stays), motion blur, grain on the core and the soft edge,
// dissolves, figures entering and leaving, a cut, a head of fine strands
// crossing, drifting smoke and a small runner with heavy blur. Everything is
// laid out on a 960 x 540 frame and drawn at any size, so that one shot at
// 480 x 270 and at 3840 x 2160 is the same shot.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace shots {

// A frame's matte as a compositor's file holds it: alpha 0 to 1, a float a pixel.
struct Matte {
  int32_t width = 0, height = 0;
  std::vector<float> alpha;
};

// What can be planted in a frame.
enum class Fault {
  kHole,        // a hole of 18 px radius (at 960 x 540) in the torso
  kPixelHoles,  // six one-pixel holes in the torso's solid core
  kSpecks,      // a cluster of 25 opaque specks, 2 to 3.5 px in radius, away from the figure
  kFlicker80,   // the whole matte at 0.8 of itself
  kFlicker70,   // the whole matte at 0.7 of itself
  kEmpty,       // nothing: the render dropped the frame
};

struct Planted {
  int frame;
  Fault fault;
};

// Where a fault went, in pixels of the frame: the box round it.
struct Place {
  double x0, y0, x1, y1;
};

struct Shot {
  std::string name;
  int frames = 0;
  // Frame n (0 to frames - 1) at a size, its planted faults in.
  std::function<Matte(int n, int32_t width, int32_t height)> draw;
  std::vector<Planted> planted;
  // Where a planted fault is in a frame of that width (and a height of 9/16 of it).
  std::function<Place(const Planted& planted, int32_t width)> where;
};

// The shots, each with what it plants (some plant nothing).
std::vector<Shot> all_shots();

// The levels hostsim reads a float frame as: floor(v * 255 + 0.5) of v
// clamped to 0..1.
std::vector<uint8_t> alpha_bytes(const Matte& matte);

// The report's names of the checks a fault must raise.
const char* check_of(Fault fault);

}  // namespace shots
