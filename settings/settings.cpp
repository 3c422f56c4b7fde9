#include "settings/settings.h"

#include <cstdio>

#include "host/host_ops.h"
#include "host/host_text.h"

namespace {

constexpr char kSection[] = "mattelens";
constexpr int32_t kValueLength = 8191;

// Reads one key into value, a buffer of kValueLength + 1 bytes.
void read_value(HostRecord& host, const char* key, const char* default_value, char* value) {
  value[0] = '\0';
  host_read_setting(host, kSection, key, value, default_value, kValueLength);
  value[kValueLength] = '\0';
}

int32_t read_number(HostRecord& host, const char* key, const char* default_value, char* value) {
  read_value(host, key, default_value, value);
  return read_decimal(value);
}

void write_number(HostRecord& host, const char* key, int32_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", number);
  host_write_setting(host, kSection, key, text);
}

}  // namespace

void load_settings(HostRecord& host, InstanceRecord& r) {
  char value[kValueLength + 1];
  read_value(host, "path", "c:\\", value);
  replace_text(r.path, value);
  read_value(host, "name", "image.any", value);
  replace_text(r.name, value);
  r.start = read_number(host, "start", "0", value);
  r.window = read_number(host, "window", "127", value);
  r.end = read_number(host, "end", "255", value);
  r.xpos = read_number(host, "xpos", "50", value);
  r.ypos = read_number(host, "ypos", "50", value);
  // Stored as 0 or 1; the byte is the low eight bits of the negated number.
  r.invert = static_cast<uint8_t>(0u - static_cast<uint32_t>(read_number(host, "invert", "0", value)));
  r.selectionstart = read_number(host, "selectionstart", "0", value);
  r.selectionend = read_number(host, "selectionend", "0", value);
  r.window = static_cast<int32_t>((static_cast<int64_t>(r.start) + r.end) / 2);
  note_settings_loaded(r);
}

void save_settings(HostRecord& host, const InstanceRecord& r) {
  // A record that never loaded holds zeros, not the user's values: storing
  // them would lose the stored clips, window and folder.
  if (!settings_loaded(r)) return;
  if (r.path != nullptr) host_write_setting(host, kSection, "path", r.path);
  if (r.name != nullptr) host_write_setting(host, kSection, "name", r.name);
  write_number(host, "start", r.start);
  write_number(host, "window", r.window);
  write_number(host, "end", r.end);
  write_number(host, "xpos", r.xpos);
  write_number(host, "ypos", r.ypos);
  write_number(host, "invert", r.invert != 0 ? 1 : 0);
  write_number(host, "selectionstart", r.selectionstart);
  write_number(host, "selectionend", r.selectionend);
}
