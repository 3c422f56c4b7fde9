/*
 * Each function builds its result from its argument alone and keeps no state; escaping and
 * encoding carry all input over in another form, while a picture's source is passed whole or
 * dropped.
 */
#include "hostsim/report/html_text.h"

#include <algorithm>
#include <cctype>
#include <string_view>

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

std::string file_link(const std::string& file) {
  static const char kHex[] = "0123456789ABCDEF";
  // "a b#1.png" becomes "./a%20b%231.png"; a rooted path and an empty name get no prefix.
  std::string out = file.empty() || file[0] == '/' ? "" : "./";
  for (const char c : file) {
    // Unsigned, since a negative char would break isalnum and the index into kHex.
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') out += c;
    else out += {'%', kHex[b >> 4], kHex[b & 15]};
  }
  return out;
}

std::string picture_source(const std::string& thumbnail) {
  constexpr std::string_view kPng = "data:image/png;base64,";
  // compare stops at the text's end, so a shorter text is merely unequal and begin() + kPng.size()
  // below stays in range.
  if (thumbnail.compare(0, kPng.size(), kPng) != 0) return {};
  const bool base64 = std::all_of(thumbnail.begin() + kPng.size(), thumbnail.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=';
  });
  return base64 ? thumbnail : std::string();
}

}  // namespace hostsim
