// The floating panel as the host keeps it: opened and closed at the plug-in's
// request, its controls and help texts, and what has been drawn on it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/host_record.h"
#include "hostsim/sim/call_recorder.h"

namespace hostsim {

struct Control {
  int32_t x, y, width, height, id, kind, word8;
};

// One thing drawn on the panel, in the order it was drawn.
struct PanelDrawing {
  enum Kind { kImage, kPrint, kLine } kind = kImage;
  int32_t x = 0, y = 0, width = 0, height = 0;  // image rectangle, or print position
  std::vector<uint32_t> pixels;                 // image: host pixels, copied
  std::string text;                             // print
  int32_t fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0;   // line, 16.16 fixed point
  uint32_t colour = 0;                          // line
};

struct Panel {
  bool open = false;
  RequesterHandle handle = 0;
  RequesterHandle next_handle = 0x4C30;  // the handle the next opening gets
  int32_t width = 0, height = 0, x = 0, y = 0, flags = 0;
  std::string title;
  std::vector<Control> controls;
  std::vector<std::pair<int32_t, std::string>> help;  // control id and text, as attached
  std::vector<PanelDrawing> drawn;  // what still shows: drawings covered by a later picture are dropped
  bool keep_pictures = true;        // false: pictures are drawn without their pixels or checksums
};

// The three numbers the panel shows, as the plug-in last printed them at
// their places (the low clip, the midpoint, the high clip); -1 for one not
// printed yet.
struct PanelNumbers {
  int32_t low = -1, middle = -1, high = -1;
};
PanelNumbers printed_numbers(const Panel& panel);

// Whether opcode is one of the panel's: opening, closing, the requester
// operations and putting a picture on it.
bool is_panel_opcode(int32_t opcode);

// Records and carries out one panel call; returns the host's result.
int32_t panel_call(Panel& panel, int32_t opcode, HostWord* block, CallRecorder& log);

}  // namespace hostsim
