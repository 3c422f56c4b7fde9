#include "project/frame_range.h"

#include <algorithm>
#include <cstring>

#include "host/host_ops.h"
#include "project/host_commands.h"
#include "settings/language.h"

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A run of characters other than white space, after white space.
bool scan_word(const char*& p) {
  while (is_space(*p)) ++p;
  if (*p == '\0') return false;
  while (*p != '\0' && !is_space(*p)) ++p;
  return true;
}

// A decimal integer after white space: an optional sign and at least one digit.
bool scan_int(const char*& p, int32_t& value) {
  while (is_space(*p)) ++p;
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  if (*q < '0' || *q > '9') return false;
  value = read_decimal(p);
  while (*q >= '0' && *q <= '9') ++q;
  p = q;
  return true;
}

}  // namespace

bool scan_layer_description(const char* text, int32_t& first, int32_t& last) {
  const char* p = text;
  int32_t ignored;
  return scan_word(p) && scan_int(p, ignored) && scan_int(p, ignored) && scan_word(p) && scan_word(p) &&
         scan_int(p, first) && scan_int(p, last);
}

FrameRange ask_frame_range(HostRecord& host, InstanceRecord& r) {
  Answer answer;
  FrameRange range{false, 0, 0, 0, 0};
  command_with_answer(host, "tv_layerCurrentId", answer);
  // The id travels inside the next command line; a line break in it would
  // start a second command, so such an answer names no layer.
  if (std::strpbrk(answer.text, "\r\n") != nullptr) return range;
  command_with_answer(host, format_text("tv_layerinfo %s", answer.text), answer);
  int32_t first = 0, last = 0;
  if (!scan_layer_description(answer.text, first, last)) return range;
  r.selectionstart = std::min(std::max(r.selectionstart, first), last);
  r.selectionend = std::max(std::min(r.selectionend, last), first);
  // The host writes the user's numbers straight into the record.
  const std::string ask_first = format_text(message_text(MSG_ASK_FIRST, r.language), first, last);
  host_ask_number(host, ask_first.c_str(), &r.selectionstart, first, last);
  const std::string ask_last = format_text(message_text(MSG_ASK_LAST, r.language), first, last);
  host_ask_number(host, ask_last.c_str(), &r.selectionend, first, last);
  // The host was asked for numbers within the layer's images; an answer
  // beyond them is brought back, so that no range outgrows the layer.
  const int32_t lowest = std::min(first, last), highest = std::max(first, last);
  r.selectionstart = std::clamp(r.selectionstart, lowest, highest);
  r.selectionend = std::clamp(r.selectionend, lowest, highest);
  return FrameRange{true, first, last, r.selectionstart, r.selectionend};
}
