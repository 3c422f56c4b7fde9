/*
 * Turns a channel text into byte positions by inverting it: a letter's index in the text is stored
 * under its channel's number.
 */
#include "hostsim/base/channel_order.h"

namespace hostsim {

std::optional<ChannelOrder> ChannelOrder::parse(const std::string& text) {
  if (text.size() != 4 || text[3] != 'a') return std::nullopt;
  const std::string channels = "rgba";
  ChannelOrder order;
  bool seen[4] = {};
  for (int8_t byte = 0; byte < 4; ++byte) {
    const size_t k = channels.find(text[static_cast<size_t>(byte)]);
    if (k == std::string::npos || seen[k]) return std::nullopt;
    seen[k] = true;
    // "bgra" gives {2, 1, 0, 3}.
    order.position[k] = byte;
  }
  return order;
}

}  // namespace hostsim
