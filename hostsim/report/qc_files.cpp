/*
 * Makes numbers and strings fit to stand in a CSV cell or an XML document. No state is kept
 * between calls, and xml_text lets markup such as < and & through, so escaping those is left to
 * its caller.
 */
#include "hostsim/report/qc_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "hostsim/base/cp1252.h"

namespace hostsim {

std::string decimal(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

std::string csv_field(const std::string& text) {
  // A spreadsheet takes a cell that starts so for a formula and runs it.
  const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
  // The mark goes on before the test for quoting, so that it lands inside the quotes: =A1,B1
  // becomes "'=A1,B1".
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
    uint32_t code = 0;
    const size_t length = utf8_character(text, i, code);
    const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                         (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
    if (length != 0 && allowed) out.append(text, i, length);
    else escape(i, std::max<size_t>(length, 1));
    // A length of 0 means no character was read here: one byte is escaped and stepped over, and
    // without this minimum the loop would never end.
    i += std::max<size_t>(length, 1);
  }
  return out;
}

}  // namespace hostsim
