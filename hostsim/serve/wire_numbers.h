// The numbers of the replies the page reads: 32 bits, least significant
// byte first, as its DataView reads them (getUint32(at, true)).
#pragma once

#include <cstddef>
#include <string>

namespace hostsim {

inline void put_number32(std::string& out, size_t at, size_t n) {
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

inline void append_number32(std::string& out, size_t n) {
  out.append(4, '\0');
  put_number32(out, out.size() - 4, n);
}

}  // namespace hostsim
