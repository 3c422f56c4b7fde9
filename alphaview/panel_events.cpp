// PI_Msg: the panel's life and the user's actions on it.
#include "alphaview/controls.h"
#include "alphaview/panel.h"
#include "alphaview/render.h"
#include "host/host_ops.h"
#include "host/host_text.h"
#include "plugin/entry_points.h"
#include "plugin/instance_record.h"
#include "project/navigation.h"
#include "project/save_range.h"
#include "project/write_range.h"
#include "settings/settings.h"

namespace {

void full_update(HostRecord& host) { host_update_rect(host, 0, 0, host.image_width - 1, host.image_height - 1); }

// The sum is formed in 64 bits because two 32-bit clips may overflow; halves are cut toward zero,
// so 10 and 255 give 132.
int64_t midpoint(int32_t a, int32_t b) { return (static_cast<int64_t>(a) + b) / 2; }

// The three minisliders keep 0 <= start < end <= 255 whenever the clips
// were in order before the step. Sums saturate at the ends of the 32-bit range.
bool move_minislider(InstanceRecord& r, int32_t id, int32_t step) {
  switch (id) {
    case CTL_START:
      r.start = add_saturating(r.start, step);
      // The other clip is tested first: with end at 120, a start of 100 stepped by 50 becomes 150,
      // then 119. For clips that were in order, end - 1 already lies in 0 to 254, so the range
      // tests can be skipped.
      if (r.start >= r.end) r.start = add_saturating(r.end, -1);
      else if (r.start < 0) r.start = 0;
      else if (r.start > 254) r.start = 254;
      r.window = static_cast<int32_t>(midpoint(r.end, r.start));
      return true;
    case CTL_END:
      r.end = add_saturating(r.end, step);
      if (r.end <= r.start) r.end = add_saturating(r.start, 1);
      else if (r.end <= 0) r.end = 1;
      else if (r.end > 255) r.end = 255;
      r.window = static_cast<int32_t>(midpoint(r.start, r.end));
      return true;
    case CTL_SHIFT: {
      // The three move together; window is carried along, not recomputed.
      // Formed in 64 bits, so that the distance between the clips survives any step.
      const int64_t start = static_cast<int64_t>(r.start) + step;
      const int64_t end = static_cast<int64_t>(r.end) + step;
      // How far the pair must come back to fit. Clips 10 and 60 stepped by -25 give -15 and 35, so
      // pull is 15, the clips land on 0 and 50, and window moves by -10.
      const int64_t pull = start < 0 ? -start : end > 255 ? 255 - end : 0;
      // Adding to 0 narrows the 64-bit sum to 32 bits, clamping it instead of wrapping.
      r.start = add_saturating(0, start + pull);
      r.end = add_saturating(0, end + pull);
      r.window = add_saturating(r.window, static_cast<int64_t>(step) + pull);
      return true;
    }
    default:
      return false;
  }
}

int32_t button_clicked(HostRecord& host, RequesterHandle requester, InstanceRecord& r, int32_t id) {
  switch (id) {
    case CTL_INVERT:
      // Any stored value other than 255 counts as off here and turns to 255.
      r.invert = r.invert == 255 ? 0 : 255;
      draw_panel(host, requester);
      render_alpha(host, kRenderPreview);
      break;
    case CTL_LAYER_UP: layer_up(host); break;
    case CTL_LAYER_DOWN: layer_down(host); break;
    case CTL_PREV_IMAGE: previous_image(host); break;
    case CTL_NEXT_IMAGE: next_image(host); break;
    // The one button whose own result goes back to the host; the others end in 1.
    case CTL_SAVE: return save_to_disk(host);
    case CTL_WRITE: write_to_layer(host); break;
    default: break;
  }
  return 1;
}

}  // namespace

extern "C" int32_t ML_CDECL PI_Msg(HostRecord* host, uint32_t event, RequesterHandle requester, int32_t* data) {
  InstanceRecord* r = instance_of(*host);
  if (r == nullptr) return 1;
  switch (event) {
    case EVT_PANEL_OPENED:
      build_panel(*host, requester);
      render_alpha(*host, kRenderPreview);
      break;
    case EVT_PANEL_CLOSED:
      // The source pixels go back over the preview before the host is told to refresh, or the
      // refresh would still show the grey image.
      restore_destination(*host);
      save_settings(*host);
      full_update(*host);
      break;
    case EVT_PANEL_MOVED:
      if (data == nullptr) break;
      r->xpos = data[0];
      r->ypos = data[1];
      save_settings(*host);
      break;
    case EVT_CLOSE_REQUEST_A:
    case EVT_CLOSE_REQUEST_B:
      restore_destination(*host);
      full_update(*host);
      host_close_requester(*host, requester);
      break;
    case EVT_BUTTON_CLICKED:
      if (data == nullptr) break;
      return button_clicked(*host, requester, *r, data[0]);
    case EVT_MINISLIDER_MOVED:
      // The null test comes first because the arguments are read from data; an id that is no
      // minislider changes nothing and skips the repaint.
      if (data == nullptr || !move_minislider(*r, data[0], data[1])) break;
      draw_panel(*host, requester);
      render_alpha(*host, kRenderPreview);
      break;
    default:
      break;
  }
  return 1;
}
