#include "project/frame_range.h"

#include <algorithm>
#include <cstring>

#include "host/host_ops.h"
#include "plugin/instance_record.h"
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

LayerImages ask_frame_range(HostRecord& host) {
  InstanceRecord& r = *instance_of(host);
  Answer answer;
  LayerImages layer{false, 0, 0};
  command_with_answer(host, "tv_layerCurrentId", answer);
  // The id travels inside the next command line; a line break in it would
  // start a second command, so such an answer names no layer.
  if (std::strpbrk(answer.text, "\r\n") != nullptr) return layer;
  command_with_answer(host, format_text("tv_layerinfo %s", answer.text), answer);
  if (!scan_layer_description(answer.text, layer.first, layer.last)) return layer;
  layer.known = true;
  r.selectionstart = std::min(std::max(r.selectionstart, layer.first), layer.last);
  r.selectionend = std::max(std::min(r.selectionend, layer.last), layer.first);
  const std::string ask_first = format_text(message_text(MSG_ASK_FIRST, r.language), layer.first, layer.last);
  host_ask_number(host, ask_first.c_str(), &r.selectionstart, layer.first, layer.last);
  const std::string ask_last = format_text(message_text(MSG_ASK_LAST, r.language), layer.first, layer.last);
  host_ask_number(host, ask_last.c_str(), &r.selectionend, layer.first, layer.last);
  // The host was asked for numbers within the layer's images; an answer
  // beyond them is brought back, so that no range outgrows the layer.
  const int32_t lowest = std::min(layer.first, layer.last), highest = std::max(layer.first, layer.last);
  r.selectionstart = std::clamp(r.selectionstart, lowest, highest);
  r.selectionend = std::clamp(r.selectionend, lowest, highest);
  return layer;
}
