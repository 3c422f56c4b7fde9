// Reading the words of an argument block as the host does.
#pragma once

#include <cstdint>
#include <string>

#include "host/host_record.h"

namespace hostsim {

inline int32_t int_word(HostWord w) { return static_cast<int32_t>(w); }

// A copy of the NUL-terminated text a word points at; empty for a null word.
inline std::string copy_text(HostWord w) {
  return w == 0 ? std::string() : std::string(reinterpret_cast<const char*>(w));
}

}  // namespace hostsim
