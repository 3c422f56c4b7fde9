// PI_Msg: the panel's life and the user's actions on it, wired to the panel,
// the renderer and the project operations.
#include "alphaview/minisliders.h"
#include "alphaview/panel.h"
#include "alphaview/render.h"
#include "host/entry_points.h"
#include "host/host_ops.h"
#include "host/instance_record.h"
#include "host/panel_interface.h"
#include "project/grey_view.h"
#include "project/navigation.h"
#include "project/save_range.h"
#include "project/write_range.h"
#include "settings/settings.h"

namespace {

// The inversion is read from the record each time, so r.invert must be changed before the view is
// drawn.
void show_view(HostRecord& host, const InstanceRecord& r, int32_t mode) {
  render_alpha(host, r.start, r.end, is_inverted(r), mode);
}

// The renderer as the project operations use it.
constexpr GreyView kGreyView{
    restore_destination,
    [](HostRecord& host, const InstanceRecord& r) { show_view(host, r, kRenderPreview); },
    [](HostRecord& host, const InstanceRecord& r) { show_view(host, r, kRenderWrite); },
};

// A change of the clips or the inversion: the whole panel, then the view.
void repaint(HostRecord& host, RequesterHandle requester, const InstanceRecord& r) {
  draw_panel(host, requester, r);
  show_view(host, r, kRenderPreview);
}

int32_t button_clicked(HostRecord& host, RequesterHandle requester, InstanceRecord& r, int32_t id) {
  switch (id) {
    case CTL_INVERT:
      // is_inverted decides, so whatever value the record held, a click leaves 0 or 255.
      r.invert = is_inverted(r) ? 0 : 255;
      repaint(host, requester, r);
      break;
    case CTL_LAYER_UP: layer_up(host, r, kGreyView); break;
    case CTL_LAYER_DOWN: layer_down(host, r, kGreyView); break;
    case CTL_PREV_IMAGE: previous_image(host, r, kGreyView); break;
    case CTL_NEXT_IMAGE: next_image(host, r, kGreyView); break;
    // The one button whose own result reaches the host, so that a cancelled file request comes
    // back as 0.
    case CTL_SAVE: return save_to_disk(host, r, kGreyView);
    case CTL_WRITE: write_to_layer(host, r, kGreyView); break;
    default: break;
  }
  return 1;
}

}  // namespace

extern "C" int32_t ML_CDECL PI_Msg(HostRecord* host, uint32_t event, RequesterHandle requester, int32_t* data) {
  InstanceRecord* r = instance_of(*host);
  // Without a record, as after a failed allocation in PI_Open, events are answered with 1 and
  // change nothing.
  if (r == nullptr) return 1;
  switch (event) {
    case EVT_PANEL_OPENED:
      build_panel(*host, requester, *r);
      show_view(*host, *r, kRenderPreview);
      break;
    case EVT_PANEL_CLOSED:
      // Restoring comes before the update, so that the host redraws the image without the preview.
      // The requester is not used here, as its panel is closed.
      restore_destination(*host);
      save_settings(*host, *r);
      update_whole_image(*host);
      break;
    case EVT_PANEL_MOVED:
      if (data == nullptr) break;
      // PI_Parameters opens the next panel at this place, so it is saved at once.
      r->xpos = data[0];
      r->ypos = data[1];
      save_settings(*host, *r);
      break;
    case EVT_CLOSE_REQUEST_A:
    case EVT_CLOSE_REQUEST_B:
      // This only asks the host to close; saving the settings is left to EVT_PANEL_CLOSED.
      restore_destination(*host);
      update_whole_image(*host);
      host_close_requester(*host, requester);
      break;
    case EVT_BUTTON_CLICKED:
      if (data == nullptr) break;
      return button_clicked(*host, requester, *r, data[0]);
    case EVT_MINISLIDER_MOVED:
      // The null test must come first, as the next operand reads data. When move_minislider
      // returns false, the full repaint is skipped.
      if (data == nullptr || !move_minislider(*r, data[0], data[1])) break;
      repaint(*host, requester, *r);
      break;
    default: break;
  }
  return 1;
}
