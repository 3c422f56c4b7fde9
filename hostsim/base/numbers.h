// Whole decimal numbers in the texts hostsim reads: session steps and the
// arguments of the host's commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hostsim {

// A whole 32-bit decimal integer, white space around it allowed, a sign
// optional; nullopt for anything else, out-of-range numbers included.
std::optional<int32_t> parse_int32(std::string_view text);

}  // namespace hostsim
