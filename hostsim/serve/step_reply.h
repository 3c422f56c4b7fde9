// The bodies the live host sends the page beside JSON: pictures as raw
// bytes, and a step's reply with the state and both pictures in one body.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "hostsim/base/image.h"
#include "hostsim/files/viewer_picture.h"
#include "hostsim/serve/panel_patch.h"

namespace hostsim {

// A step's reply, as app.js's postSteps reads it. Every number is 32 bits,
// least significant byte first:
//   the JSON's length, the JSON (the outcome and the state);
//   the panel picture's id, width and height, then the rectangle of it the
//   reply brings (x, y, width, height) and that rectangle's RGBA bytes row
//   after row: all of it, or what changed since the picture the page holds;
//   the view's width, height and channels (1 grey, 4 RGBA), the length of
//   its bytes as they follow, and the bytes: grey ones packed as PackBits
//   (pack_bits.h), RGBA ones as they are.
std::string step_reply(const nlohmann::ordered_json& body, const PanelPatch& panel, const ViewBytes& view);

}  // namespace hostsim
