#include "project/write_range.h"

#include "host/host_ops.h"
#include "project/host_commands.h"
#include "project/range_walk.h"
#include "settings/language.h"

void write_to_layer(HostRecord& host, InstanceRecord& r, const GreyView& view) {
  if (host_ask_choice(host, message_text(MSG_ASK_WRITE, r.language), message_text(MSG_YES, r.language),
                      message_text(MSG_NO, r.language)) == 0)
    return;
  const FrameRange range = ask_frame_range(host, r);
  if (!range.known) return;
  write_range(host, r, range, view);
}

void write_range(HostRecord& host, const InstanceRecord& r, const FrameRange& range, const GreyView& view) {
  if (range.first > range.last) return;
  const int32_t clicked = leave_clicked_image(host, view);
  for (int64_t j = range.first; j <= range.last; ++j) {
    command_without_answer(host, format_text("tv_layerimage %d", static_cast<int32_t>(j)));
    view.write(host, r);
  }
  // The host takes a destination in when it leaves the image. Coming back to
  // the clicked image leaves the last one written, unless that is the clicked
  // image itself: then a neighbour of the layer is visited on the way.
  if (clicked == range.last) {
    const int64_t before = static_cast<int64_t>(range.last) - 1;
    const int64_t after = static_cast<int64_t>(range.last) + 1;
    if (before >= range.layer_first && before <= range.layer_last)
      command_without_answer(host, format_text("tv_layerimage %d", static_cast<int32_t>(before)));
    else if (after >= range.layer_first && after <= range.layer_last)
      command_without_answer(host, format_text("tv_layerimage %d", static_cast<int32_t>(after)));
  }
  return_to_clicked_image(host, r, view, clicked);
}
