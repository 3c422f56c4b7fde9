/*
 * Lays a step's reply out in one string, in the order the page reads it: JSON, panel patch, view.
 * Each part of varying size follows the numbers that give its size, so a change of order here must
 * be matched in the reader.
 */
#include "hostsim/serve/step_reply.h"

#include "hostsim/files/pack_bits.h"
#include "hostsim/serve/wire_numbers.h"

namespace hostsim {

std::string step_reply(const nlohmann::ordered_json& body, const PanelPatch& panel, const ViewBytes& view) {
  const std::string json = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::string out;
  out.reserve(json.size() + panel.pixels.pixels.size() * 4 + view.bytes.size() + view.bytes.size() / 64 + 64);
  auto number = [&out](size_t n) { append_number32(out, n); };
  number(json.size());
  out += json;
  number(static_cast<size_t>(panel.id));
  number(static_cast<size_t>(panel.width));
  number(static_cast<size_t>(panel.height));
  // A negative value keeps its low 32 bits in two's complement: -1 goes out as FF FF FF FF.
  for (const int32_t n : {panel.rect.x, panel.rect.y, panel.rect.width, panel.rect.height})
    number(static_cast<size_t>(n));
  out.append(reinterpret_cast<const char*>(panel.pixels.pixels.data()), panel.pixels.pixels.size() * 4);
  number(static_cast<size_t>(view.width));
  number(static_cast<size_t>(view.height));
  number(static_cast<size_t>(view.channels));
  if (view.channels != 1) {
    number(view.bytes.size());
    out += view.bytes;
    return out;
  }
  // Packed straight into the reply, its length put in front once known.
  const size_t length_at = out.size();
  number(0);
  append_pack_bits(reinterpret_cast<const uint8_t*>(view.bytes.data()), view.bytes.size(), out);
  // The 4 bytes of the length itself are not counted: with length_at 100 and 10 packed bytes, out
  // ends at 114 and 10 is written.
  put_number32(out, length_at, out.size() - length_at - 4);
  return out;
}

}  // namespace hostsim
