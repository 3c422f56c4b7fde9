/*
 * Paints the floating panel and registers its controls with the host, holding no state of its own:
 * clips, midpoint and inversion are read from the instance record on each call. build_panel runs
 * first, walking kControls once to create the controls and again to attach their help by id, and
 * ends in draw_panel. draw_panel can be run again after a change to the record, since it repaints
 * pictures, numbers and needles from back to front.
 */
#include "alphaview/panel.h"

#include <cstdio>

#include "alphaview/gauge.h"
#include "alphaview/panel_images.h"
#include "host/host_ops.h"
#include "host/panel_interface.h"
#include "settings/language.h"

namespace {

struct ControlSpec {
  int32_t id, x, y, width, height, kind;
  MessageRow help;
};

// In the order of creation, which is also the order the help texts go on.
constexpr ControlSpec kControls[] = {
    {CTL_START, 0, 15, 80, 16, CTLKIND_MINISLIDER, MSG_HELP_HIGH_CLIP},
    {CTL_SHIFT, 23, 15, 80, 16, CTLKIND_MINISLIDER, MSG_HELP_SHIFT_CLIPS},
    {CTL_END, 46, 15, 80, 16, CTLKIND_MINISLIDER, MSG_HELP_LOW_CLIP},
    {CTL_INVERT, 20, 72, 25, 25, CTLKIND_BUTTON, MSG_HELP_INVERT},
    {CTL_LAYER_UP, 25, 60, 15, 8, CTLKIND_BUTTON, MSG_HELP_LAYER_UP},
    {CTL_LAYER_DOWN, 25, 101, 15, 8, CTLKIND_BUTTON, MSG_HELP_LAYER_DOWN},
    {CTL_PREV_IMAGE, 8, 77, 8, 15, CTLKIND_BUTTON, MSG_HELP_PREV_IMAGE},
    {CTL_NEXT_IMAGE, 49, 77, 8, 15, CTLKIND_BUTTON, MSG_HELP_NEXT_IMAGE},
    {CTL_SAVE, 1, 114, 23, 16, CTLKIND_BUTTON, MSG_HELP_SAVE},
    {CTL_WRITE, 44, 114, 23, 16, CTLKIND_BUTTON, MSG_HELP_WRITE},
};

constexpr uint32_t kNeedleBlack = 0xFF000000u;
constexpr uint32_t kNeedleRed = 0xFFFF0000u;

void put_picture(HostRecord& host, RequesterHandle requester, const PixelBlock& picture, int32_t x, int32_t y) {
  req_put_image(host, picture.pixels, x, y, picture.width, picture.height, 0, requester);
}

// Pads to three digits, so 7 shows as 007; the 16 bytes hold even the longest 32-bit value, eleven
// characters with its sign, and the terminator.
void print_number(HostRecord& host, RequesterHandle requester, int32_t x, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", value);
  req_print(host, requester, x, 3, text, 1, 0, 0);
}

void line(HostRecord& host, RequesterHandle requester, double x1, double y1, double x2, double y2, uint32_t colour) {
  req_draw_line(host, requester, x1, y1, x2, y2, 0, 0, 0, colour, 0, 0, 65, 111);
}

// From under the number down to the bend at y 49, over to the rim, then the red tip.
void needle(HostRecord& host, RequesterHandle requester, int32_t value, double x) {
  // A value of 0 puts the rim point near (3, 84), at the left; 128 gives h = 64 and a point near
  // (33, 54), at the top.
  const GaugeNeedle n = gauge_needle(value);
  line(host, requester, x, 32.0, n.rim.x, 49.0, kNeedleBlack);
  line(host, requester, n.rim.x, 49.0, n.rim.x, n.rim.y, kNeedleBlack);
  line(host, requester, n.rim.x, n.rim.y, n.tip.x, n.tip.y, kNeedleRed);
}

}  // namespace

void build_panel(HostRecord& host, RequesterHandle requester, const InstanceRecord& r) {
  for (const ControlSpec& c : kControls) req_add_control(host, requester, c.x, c.y, c.width, c.height, c.id, c.kind, 0);
  // A null result, when memory is short, leaves out the pictures only; controls, numbers and
  // needles are still sent to the host.
  if (const PanelPictures* pictures = panel_pictures_for(host))
    put_picture(host, requester, pictures->panel_body_image, 0, kPanelBodyY);
  for (const ControlSpec& c : kControls) req_set_help(host, requester, c.id, message_text(c.help, r.language));
  host_command(host, "TV_UPDATEUNDO", nullptr);
  draw_panel(host, requester, r);
}

void draw_panel(HostRecord& host, RequesterHandle requester, const InstanceRecord& r) {
  const PanelPictures* pictures = panel_pictures_for(host);
  if (pictures) put_picture(host, requester, pictures->panel_top_image, 0, 0);
  print_number(host, requester, 0, r.start);
  print_number(host, requester, 22, r.window);
  print_number(host, requester, 45, r.end);
  if (pictures) {
    put_picture(host, requester, pictures->panel_body_image, 0, kPanelBodyY);
    // Covers y 55 to 96 of the body, so it must come after it; with inversion off, the body just
    // painted has already wiped the band.
    if (is_inverted(r)) put_picture(host, requester, pictures->panel_invert_image, 0, kPanelInvertY);
  }
  needle(host, requester, r.start, 9.0);
  needle(host, requester, r.window, 32.0);
  needle(host, requester, r.end, 55.0);
}
