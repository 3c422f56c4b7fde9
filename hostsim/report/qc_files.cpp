#include "hostsim/report/qc_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace hostsim {

namespace {

// The bytes of the well-formed UTF-8 character at i (no overlong form, no
// surrogate, nothing past U+10FFFF), or 0.
size_t utf8_length(const std::string& text, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = b(i);
  const size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  if (length == 3 && ((lead == 0xE0 && b(i + 1) < 0xA0) || (lead == 0xED && b(i + 1) >= 0xA0))) return 0;
  if (length == 4 && ((lead == 0xF0 && b(i + 1) < 0x90) || (lead == 0xF4 && b(i + 1) >= 0x90))) return 0;
  return length;
}

uint32_t utf8_code(const std::string& text, size_t i, size_t length) {
  static const unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t code = static_cast<unsigned char>(text[i]) & kLeadBits[length];
  for (size_t k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
  return code;
}

}  // namespace

std::string decimal(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

std::string csv_field(const std::string& text) {
  // A spreadsheet takes a cell that starts so for a formula and runs it.
  const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
  const std::string cell = formula ? "'" + text : text;
  if (cell.find_first_of(",\"\n\r") == std::string::npos) return cell;
  std::string out = "\"";
  for (const char c : cell) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string xml_text(const std::string& text) {
  std::string out;
  char escaped[8];
  auto escape = [&](size_t from, size_t count) {
    for (size_t k = from; k < from + count; ++k) {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[k])));
      out += escaped;
    }
  };
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8_length(text, i);
    const uint32_t code = length == 0 ? 0 : utf8_code(text, i, length);
    const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                         (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
    if (length != 0 && allowed) out.append(text, i, length);
    else escape(i, std::max<size_t>(length, 1));
    i += std::max<size_t>(length, 1);
  }
  return out;
}

}  // namespace hostsim
