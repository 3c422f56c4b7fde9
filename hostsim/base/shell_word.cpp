/*
 * Quotes text for a POSIX shell and detects control characters.
 */
#include "hostsim/base/shell_word.h"

namespace hostsim {

std::string shell_word(const std::string& text) {
  // An empty text must become '' or the word would vanish.
  if (!text.empty() &&
      text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./=:,+@") ==
          std::string::npos)
    return text;
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool has_control_character(const std::string& text) {
  // Without the cast, bytes from 0x80 up would count as control characters where char is signed.
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace hostsim
