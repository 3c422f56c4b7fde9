#include "project/range_walk.h"

#include "alphaview/render.h"
#include "project/host_commands.h"

int32_t leave_clicked_image(HostRecord& host) {
  Answer answer;
  const int32_t clicked = command_number(host, "TV_Layergetimage", answer);
  restore_destination(host);
  return clicked;
}

void return_to_clicked_image(HostRecord& host, int32_t clicked) {
  command_without_answer(host, format_text("tv_layerimage %d", clicked));
  render_alpha(host, kRenderPreview);
}
