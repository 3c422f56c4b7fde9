/*
 * Asks for a file until a usable name or a cancel arrives, then for a range, and walks it: select
 * an image, write its grey view, let the host save, restore. Folder and name stay in the record,
 * so they are also the next proposal.
 */
#include "project/save_range.h"

#include <cstring>
#include <string>

#include "host/host_ops.h"
#include "project/host_commands.h"
#include "project/range_walk.h"
#include "settings/language.h"

namespace {

// A text that can stand in one field of the file request: a line break would
// start a second command and a bar would shift the fields.
bool fits_one_field(const char* text) { return std::strpbrk(text, "\r\n|") == nullptr; }

// An empty proposal keeps the number of fields in the request unchanged.
const char* proposal(const char* text) { return text != nullptr && fits_one_field(text) ? text : ""; }

}  // namespace

void cut_extension(char* name) {
  char* dot = std::strrchr(name, '.');
  // "shot.tga" becomes "shot" and "a.b.tga" becomes "a.b"; "a.tga" stays whole, its dot being at
  // offset 1.
  if (dot != nullptr && dot - name >= 2) *dot = '\0';
}

int32_t save_to_disk(HostRecord& host, InstanceRecord& r, const GreyView& view) {
  Answer answer;
  for (;;) {
    command_with_answer(
        host, format_text(message_text(MSG_REQ_FILE, r.language), proposal(r.path), proposal(r.name), "*.*"), answer);
    if (equal_ignoring_case(answer.text, "Cancel")) return 0;
    const char* backslash = std::strrchr(answer.text, '\\');
    // "c:\shot.tga" passes with its backslash at offset 2; "\shot.tga" is asked for again.
    if (answer.text[0] == '\0' || backslash == nullptr || backslash - answer.text < 2) continue;
    if (!fits_one_field(answer.text)) continue;
    // The backslash itself is dropped here; the save command puts one back between folder and
    // name.
    replace_text(r.path, answer.text, static_cast<std::size_t>(backslash - answer.text));
    replace_text(r.name, backslash + 1);
    // An answer ending in a backslash leaves no name, so the request is repeated.
    if (r.name[0] != '\0') break;
  }
  const FrameRange range = ask_frame_range(host, r);
  if (!range.known) return 1;
  save_range(host, r, range, view);
  return 1;
}

void save_range(HostRecord& host, InstanceRecord& r, const FrameRange& range, const GreyView& view) {
  if (r.name == nullptr || r.path == nullptr) return;
  cut_extension(r.name);
  const bool absolute =
      host_ask_choice(host, message_text(MSG_ASK_NUMBERING, r.language), message_text(MSG_ABSOLUTE, r.language),
                      message_text(MSG_RELATIVE, r.language)) == 1;
  if (range.first > range.last) return;
  const int32_t clicked = leave_clicked_image(host, view);
  Answer answer;
  // The counter is wider than the range's numbers, so a last image of INT32_MAX still ends the
  // loop.
  for (int64_t j = range.first; j <= range.last; ++j) {
    const auto image = static_cast<int32_t>(j);
    command_without_answer(host, format_text("tv_layerimage %d", image));
    view.write(host, r);
    // Images 10 to 12 are numbered 00010 to 00012 when absolute, 00000 to 00002 when relative.
    const auto number = static_cast<int32_t>(absolute ? j : j - range.first);
    command_with_answer(host, format_text("TV_SaveImage %s\\%s%05d", r.path, r.name, number), answer);
    // The grey view went to the file; the image itself keeps its pixels.
    view.restore(host);
    update_whole_image(host);
  }
  return_to_clicked_image(host, r, view, clicked);
}
