// How the live view shows a picture's colour as a display would: through a
// colour config's display and view (OpenColorIO's, in the image module),
// with an exposure in stops before the view and a gamma after it. Only the
// source is shown so: the plug-in's grey view is shown as it drew it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hostsim/base/image.h"
#include "hostsim/base/problem.h"
#include "hostsim/files/image_store.h"

namespace hostsim {

// What the page asks the source to be shown through.
struct ColourChoice {
  std::string display, view;  // empty: the config's default display, its default view
  std::string input;          // the picture's colour space; empty: chosen for the file (input_for)
  double exposure = 0;        // stops, applied in the scene-linear space before the view
  double gamma = 1;           // applied after the view: out = in ^ (1 / gamma)
  bool operator==(const ColourChoice&) const = default;
};

// What a config offers the page.
struct ColourDisplays {
  std::string config;                                                      // the file of $OCIO, or "built-in"
  std::vector<std::pair<std::string, std::vector<std::string>>> displays;  // each display with its views
  std::vector<std::string> spaces;                                         // the colour spaces a picture may be in
  std::string default_display, default_view;
  Problem problem;  // why $OCIO's config is not the one used, or none
};

class ColourSystem {
 public:
  virtual ~ColourSystem() = default;
  virtual ColourDisplays displays() const = 0;
  // The colour space a picture read from file is taken to be in: the
  // config's file rules; in the built-in config, scene-linear for half and
  // float samples, sRGB-encoded for 8 and 16 bits.
  virtual std::string input_for(const std::string& file, bool scene_linear) const = 0;
  // Whether the choice changes 8-bit levels at all: when it does not, a
  // picture of 8 or 16 bits is shown as the host holds it.
  virtual bool changes_levels(const ColourChoice& choice) const = 0;
  // The picture as the display shows it, as 8-bit host pixels (alpha as it
  // is); nullopt, with why, when the choice names what the config has not
  // or its transform fails.
  virtual std::optional<Image> displayed(const ColourPicture& picture, const ChannelOrder& order,
                                         const ColourChoice& choice, std::string& why) const = 0;
};

// The levels of an 8-bit image as a colour picture in sRGB encoding: what a
// changed image, or one of 8 or 16 bits, is shown from.
ColourPicture colour_of(const Image& image, const ChannelOrder& order);

}  // namespace hostsim
