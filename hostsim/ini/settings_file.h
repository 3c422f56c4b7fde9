// The host's settings store as an INI file: sections and keys as the plug-in
// uses them, values kept as their 8-bit bytes.
#pragma once

#include <string>

#include "hostsim/files/settings_format.h"
#include "hostsim/sim/settings_store.h"

namespace hostsim {

struct SettingsLoad {
  SettingsStore store;
  std::string warning;  // set when the file was damaged and set aside
};

// The store a settings text holds, as far as it can be read; damaged is set
// when a line is neither a section, a key with a value, a comment nor blank,
// or the text holds a NUL byte.
struct SettingsText {
  SettingsStore store;
  bool damaged = false;
};
SettingsText parse_settings_text(const std::string& text);

// Reads what can be read. A damaged file (a line that is neither a section,
// a key with a value, a comment nor blank; a NUL byte) is renamed NAME.bad.
// A missing file is an empty store.
SettingsLoad load_settings_file(const std::string& path);

// Writes the store atomically: a temporary file in the same folder, flushed
// and synced, then renamed over the old one. On failure the old file stays
// whole; returns a problem, or none.
Problem save_settings_file(const std::string& path, const SettingsStore& store);

// The settings file as a run keeps it: loaded with a warning for a damaged
// file, saved atomically.
SettingsFormat ini_settings_format();

}  // namespace hostsim
