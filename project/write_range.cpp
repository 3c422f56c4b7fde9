#include "project/write_range.h"

#include "alphaview/render.h"
#include "host/host_ops.h"
#include "plugin/instance_record.h"
#include "project/host_commands.h"
#include "project/range_walk.h"
#include "settings/language.h"

void write_to_layer(HostRecord& host) {
  const InstanceRecord& r = *instance_of(host);
  if (host_ask_choice(host, message_text(MSG_ASK_WRITE, r.language), message_text(MSG_YES, r.language),
                      message_text(MSG_NO, r.language)) == 0)
    return;
  const LayerImages layer = ask_frame_range(host);
  if (!layer.known) return;
  write_range(host, layer);
}

void write_range(HostRecord& host, const LayerImages& layer) {
  const InstanceRecord& r = *instance_of(host);
  if (r.selectionstart > r.selectionend) return;
  const int32_t clicked = leave_clicked_image(host);
  for (int64_t j = r.selectionstart; j <= r.selectionend; ++j) {
    command_without_answer(host, format_text("tv_layerimage %d", static_cast<int32_t>(j)));
    render_alpha(host, kRenderWrite);
  }
  // The host takes a destination in when it leaves the image. Coming back to
  // the clicked image leaves the last one written, unless that is the clicked
  // image itself: then a neighbour of the layer is visited on the way.
  if (clicked == r.selectionend) {
    const int64_t before = static_cast<int64_t>(r.selectionend) - 1;
    const int64_t after = static_cast<int64_t>(r.selectionend) + 1;
    if (before >= layer.first && before <= layer.last)
      command_without_answer(host, format_text("tv_layerimage %d", static_cast<int32_t>(before)));
    else if (after >= layer.first && after <= layer.last)
      command_without_answer(host, format_text("tv_layerimage %d", static_cast<int32_t>(after)));
  }
  return_to_clicked_image(host, clicked);
}
