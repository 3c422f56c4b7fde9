/*
 * Escapes text in one pass over its characters, so an ampersand it writes itself is never escaped
 * again.
 */
#include "hostsim/report/html_text.h"

namespace hostsim {

std::string html_escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace hostsim
