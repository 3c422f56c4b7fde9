/*
 * Brackets a walk over a layer's images: the number read at the start is what the caller hands
 * back at the end.
 */
#include "project/range_walk.h"

#include "project/host_commands.h"

int32_t leave_clicked_image(HostRecord& host, const GreyView& view) {
  Answer answer;
  const int32_t clicked = command_number(host, "TV_Layergetimage", answer);
  view.restore(host);
  return clicked;
}

void return_to_clicked_image(HostRecord& host, const InstanceRecord& record, const GreyView& view, int32_t clicked) {
  command_without_answer(host, format_text("tv_layerimage %d", clicked));
  view.preview(host, record);
}
