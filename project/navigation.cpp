/*
 * Moves the host to a neighbouring layer or image: asks where it stands, works out the neighbour
 * and sends a set command. The source goes back before the host leaves the image, and the preview
 * comes last, so that it shows the image current by then. One answer buffer serves query after
 * query, so each number is read out before the next command is sent.
 */
#include "project/navigation.h"

#include <cstring>

#include "project/host_commands.h"

namespace {

// The current layer's position in the stack, 0 at the top.
int32_t current_position(HostRecord& host, Answer& answer) {
  const int32_t id = command_number(host, "TV_Layercurrentid", answer);
  return command_number(host, format_text("TV_Layergetpos %d", id), answer);
}

void step_image(HostRecord& host, const InstanceRecord& record, const GreyView& view, int64_t step) {
  view.restore(host);
  Answer answer;
  // Asked after the restore and before the move; at image 12 a step of -1 requests image 11.
  const int32_t n = command_number(host, "TV_Layergetimage", answer);
  // No bound is tested here: the host settles whether the image exists.
  command_without_answer(host, format_text("TV_Layerimage %d", add_saturating(n, step)));
  view.preview(host, record);
}

}  // namespace

void layer_up(HostRecord& host, const InstanceRecord& record, const GreyView& view) {
  view.restore(host);
  Answer answer;
  const int32_t p = current_position(host, answer);
  // An answer that is no number also reads as 0 and so counts as the top.
  if (p == 0) return;
  const int32_t above = command_number(host, format_text("TV_Layergetid %d", add_saturating(p, -1)), answer);
  command_with_answer(host, format_text("TV_Layerset %d", above), answer);
  view.preview(host, record);
}

void layer_down(HostRecord& host, const InstanceRecord& record, const GreyView& view) {
  view.restore(host);
  Answer answer;
  const int32_t p = current_position(host, answer);
  // Positions grow downwards: from position 2 the layer at position 3 is asked for.
  command_with_answer(host, format_text("TV_Layergetid %d", add_saturating(p, 1)), answer);
  // Exactly the five bytes "NONE" and its NUL mean no layer below.
  if (std::memcmp(answer.text, "NONE", 5) == 0) return;
  const int32_t below = read_decimal(answer.text);
  command_with_answer(host, format_text("TV_Layerset %d", below), answer);
  view.preview(host, record);
}

void previous_image(HostRecord& host, const InstanceRecord& record, const GreyView& view) {
  step_image(host, record, view, -1);
}

void next_image(HostRecord& host, const InstanceRecord& record, const GreyView& view) {
  step_image(host, record, view, 1);
}
