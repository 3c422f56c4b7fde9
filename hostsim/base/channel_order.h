// Where red, green, blue and alpha sit in a host pixel: the byte of each, as
// the host record's channel positions give them to the plug-in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace hostsim {

struct ChannelOrder {
  std::array<int8_t, 4> position{0, 1, 2, 3};  // the byte of red, green, blue, alpha

  // Bytes in memory order: red first, alpha last.
  static ChannelOrder rgba() { return {}; }
  // "rgba", "bgra" and the like: r, g and b in any order, then a; nullopt
  // for any other text.
  static std::optional<ChannelOrder> parse(const std::string& text);

  // The byte that holds channel k (0 red, 1 green, 2 blue, 3 alpha).
  int8_t operator[](size_t k) const { return position[k]; }
  friend auto operator<=>(const ChannelOrder&, const ChannelOrder&) = default;
};

}  // namespace hostsim
