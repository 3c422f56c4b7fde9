/*
 * Turns 8-bit text into UTF-8 and tells whether text is well-formed UTF-8 already.
 * utf8_from_cp1252 maps each byte to a code point that append_utf8 encodes, while utf8_character
 * decodes one character and is_utf8 steps through a string with it. utf8_name joins both halves,
 * converting only names that fail the check.
 */
#include "hostsim/base/cp1252.h"

#include <cstdint>

namespace hostsim {

namespace {

// 0x80 to 0x9F; 0 where the code page defines no character. The rest of the
// upper half is Latin-1, the code point of the byte's own number.
constexpr uint16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Three bytes are enough because the codes passed in come from a byte or the 16-bit table: 0x20AC
// becomes E2 82 AC.
void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string utf8_from_cp1252(const std::string& bytes, bool& exact) {
  exact = true;
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    uint32_t code = b;
    if (b >= 0x80 && b <= 0x9F) {
      code = kHigh[b - 0x80];
      // Byte 0x81 is kept as U+0081, written C2 81, and one such byte leaves exact false for the
      // whole text.
      if (code == 0) {
        code = b;
        exact = false;
      }
    }
    append_utf8(out, code);
  }
  return out;
}

std::string utf8_from_cp1252(const std::string& bytes) {
  bool exact = true;
  return utf8_from_cp1252(bytes, exact);
}

size_t utf8_character(const std::string& text, size_t i, uint32_t& code) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = b(i);
  // C0 and C1 could only begin overlong forms, F5 and up would pass U+10FFFF, and 80 to BF only
  // continue a character, so none of them may lead.
  const size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  // The second byte alone settles these cases: E0 below A0 and F0 below 90 are overlong, ED from
  // A0 is a surrogate (ED A0 80 would be U+D800), and F4 from 90 is past the last code point.
  if (length == 3 && ((lead == 0xE0 && b(i + 1) < 0xA0) || (lead == 0xED && b(i + 1) >= 0xA0))) return 0;
  if (length == 4 && ((lead == 0xF0 && b(i + 1) < 0x90) || (lead == 0xF4 && b(i + 1) >= 0x90))) return 0;
  static const unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  code = lead & kLeadBits[length];
  for (size_t k = 1; k < length; ++k) code = code << 6 | (b(i + k) & 0x3Fu);
  return length;
}

namespace {

bool is_utf8(const std::string& bytes) {
  uint32_t code = 0;
  // The condition's body sets length before the loop adds it, and a 0 returns at once, so the loop
  // moves on each round.
  for (size_t i = 0, length = 0; i < bytes.size(); i += length)
    if ((length = utf8_character(bytes, i, code)) == 0) return false;
  return true;
}

}  // namespace

// A lone E9 is no UTF-8 and becomes C3 A9; the bytes C3 A9 pass the check and stay as they are.
std::string utf8_name(const std::string& bytes) { return is_utf8(bytes) ? bytes : utf8_from_cp1252(bytes); }

}  // namespace hostsim
