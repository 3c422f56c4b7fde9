// hostsim's INI settings reader on any bytes.
#include <cstdlib>
#include <string>

#include "hostsim/ini/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const hostsim::SettingsText parsed = hostsim::parse_settings_text(text);
  // A text with a NUL byte is always damaged; what stands before it is what was read.
  if (text.find('\0') != std::string::npos && !parsed.damaged) std::abort();
  return 0;
}
