// What host and plug-in say to each other about the floating panel: the
// events the host reports through PI_Msg, the kinds of control it knows, and
// the ids the plug-in gives its controls, which come back in the events' data.
#pragma once

#include <cstdint>

enum PanelEvent : uint32_t {
  EVT_PANEL_OPENED = 100,
  EVT_PANEL_CLOSED = 101,      // the panel's use has ended
  EVT_PANEL_MOVED = 102,       // data[0] new x, data[1] new y
  EVT_CLOSE_REQUEST_A = 103,   // the plug-in closes the panel itself
  EVT_CLOSE_REQUEST_B = 104,   // as 103
  EVT_BUTTON_CLICKED = 201,    // data[0] control id
  EVT_MINISLIDER_MOVED = 212,  // data[0] control id, data[1] signed step
};

enum ControlKind : int32_t {
  CTLKIND_BUTTON = 25,
  CTLKIND_MINISLIDER = 0x80000,
};

enum ControlId : int32_t {
  CTL_START = 1,
  CTL_END = 2,
  CTL_INVERT = 3,
  CTL_LAYER_UP = 4,
  CTL_LAYER_DOWN = 5,
  CTL_PREV_IMAGE = 6,
  CTL_NEXT_IMAGE = 7,
  CTL_SHIFT = 8,
  CTL_SAVE = 9,
  CTL_WRITE = 10,
};
