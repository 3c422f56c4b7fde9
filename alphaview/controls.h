// The panel's controls, event codes and the kinds the host knows them by.
#pragma once

#include <cstdint>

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

enum ControlKind : int32_t {
  CTLKIND_BUTTON = 25,
  CTLKIND_MINISLIDER = 0x80000,
};

enum PanelEvent : uint32_t {
  EVT_PANEL_OPENED = 100,
  EVT_PANEL_CLOSED = 101,      // the panel's use has ended
  EVT_PANEL_MOVED = 102,       // data[0] new x, data[1] new y
  EVT_CLOSE_REQUEST_A = 103,   // the plug-in closes the panel itself
  EVT_CLOSE_REQUEST_B = 104,   // as 103
  EVT_BUTTON_CLICKED = 201,    // data[0] control id
  EVT_MINISLIDER_MOVED = 212,  // data[0] control id, data[1] signed step
};

// The panel as the host opens it: the body picture's width, its height plus 32.
constexpr int32_t kPanelWidth = 66;
constexpr int32_t kPanelHeight = 131;
constexpr int32_t kPanelFlags = 33;
constexpr char kPanelTitle[] = "Lens_M";
