// The plug-in's texts are 8-bit Windows-1252; readers of hostsim's records
// expect Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hostsim {

// The text as UTF-8 through the Windows-1252 code page. Bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls of
// the same number, which no encoder maps back: exact is set false then.
std::string utf8_from_cp1252(const std::string& bytes, bool& exact);

// The same, for a reader that needs no word on exactness.
std::string utf8_from_cp1252(const std::string& bytes);

// The well-formed UTF-8 character at i (no overlong form, no surrogate,
// nothing past U+10FFFF): its length in bytes, its code point in code; 0
// when the bytes at i are none.
size_t utf8_character(const std::string& text, size_t i, uint32_t& code);

// A file or folder name as a reader of Unicode gets it: as it is when it is
// UTF-8 already, else decoded as Windows-1252, as the plug-in's texts are.
std::string utf8_name(const std::string& bytes);

}  // namespace hostsim
