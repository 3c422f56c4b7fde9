/*
 * Carries out panel calls on a Panel and logs them. panel_call picks the handler by opcode, and
 * requester operations branch again on word 0 of the block. A handler records the call before it
 * checks anything, so a refused call still appears in the log along with its violation. Drawings
 * pile up in one list in drawing order, which put_image prunes and printed_numbers reads back.
 */
#include "hostsim/sim/panel_model.h"

#include <algorithm>
#include <cstdlib>

#include "host/opcodes.h"
#include "hostsim/base/image.h"
#include "hostsim/sim/block_words.h"

namespace hostsim {

namespace {

// Tells whether a drawing lies wholly in the rectangle, edges included; a picture that sticks out
// by one pixel does not count as covered.
bool inside(const PanelDrawing& d, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  auto in = [&](int64_t x, int64_t y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
  switch (d.kind) {
    case PanelDrawing::kImage:
      return in(d.x, d.y) && in(static_cast<int64_t>(d.x) + d.width - 1, static_cast<int64_t>(d.y) + d.height - 1);
    case PanelDrawing::kPrint:
      // The painter's font is 4 pixels a character and 6 rows high.
      return in(d.x, d.y) && in(d.x + 4 * static_cast<int64_t>(d.text.size()), d.y + 5);
    // Shifting by 16 drops the fraction and rounds down: 5.5 (0x58000) gives 5, and -0.5 gives -1,
    // outside a rectangle that starts at 0.
    case PanelDrawing::kLine: return in(d.fx1 >> 16, d.fy1 >> 16) && in(d.fx2 >> 16, d.fy2 >> 16);
  }
  return false;
}

// Closing leaves the handle in place, so the open flag must be tested too, or a closed panel would
// still accept its old handle.
bool check_requester(const Panel& panel, HostWord handle, CallRecorder& log) {
  if (!panel.open || handle != panel.handle) {
    log.violate(ViolationKind::kPanel, "panel operation with a requester handle that is not the open panel's");
    return false;
  }
  return true;
}

int32_t open_requester(Panel& panel, HostWord* block, CallRecorder& log) {
  Call& c = log.record("host_open_requester");
  c.args = {int_word(block[0]), int_word(block[1]), int_word(block[2]), int_word(block[3]), int_word(block[4])};
  c.texts = {copy_text(block[5])};
  if (panel.open) log.violate(ViolationKind::kPanel, "host_open_requester while the panel is open");
  // This value and the next must outlive the reset below. Without the saved handle, next_handle
  // would fall back to 0x4C30; with it, openings get 0x4C30, 0x4C31 and so on, and a handle from
  // an earlier opening no longer matches.
  const RequesterHandle handle = panel.next_handle;
  const bool keep_pictures = panel.keep_pictures;
  panel = Panel{};
  panel.keep_pictures = keep_pictures;
  panel.open = true;
  panel.handle = handle;
  panel.next_handle = handle + 1;
  panel.width = int_word(block[0]);
  panel.height = int_word(block[1]);
  panel.x = int_word(block[2]);
  panel.y = int_word(block[3]);
  panel.flags = int_word(block[4]);
  panel.title = c.texts[0];
  return 1;
}

int32_t put_image(Panel& panel, HostWord* block, CallRecorder& log) {
  Call& c = log.record("req_put_image");
  const int32_t x = int_word(block[1]), y = int_word(block[2]);
  const int32_t w = int_word(block[3]), h = int_word(block[4]);
  c.args = {x, y, w, h, int_word(block[5])};
  if (!check_requester(panel, block[6], log)) return 0;
  const auto* pixels = reinterpret_cast<const uint32_t*>(block[0]);
  if (pixels == nullptr || w <= 0 || h <= 0 || w > 4096 || h > 4096) {
    log.violate(ViolationKind::kBlock, "req_put_image with no pixels or an impossible size");
    return 0;
  }
  PanelDrawing d;
  d.kind = PanelDrawing::kImage;
  d.x = x;
  d.y = y;
  d.width = w;
  d.height = h;
  if (panel.keep_pictures) {
    d.pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h));
    // The mask keeps the low 31 bits, so the logged number is never negative. This sixth argument
    // is there only when pictures are kept.
    c.args.push_back(static_cast<int64_t>(checksum(d.pixels.data(), d.pixels.size()) & 0x7FFFFFFF));
  }
  // Pruning must come before the new picture is added, as that one lies inside its own rectangle
  // and would be erased too. A picture 20 wide at x 10 covers x 10 to 29.
  std::erase_if(panel.drawn, [&](const PanelDrawing& old) { return inside(old, x, y, x + w - 1, y + h - 1); });
  panel.drawn.push_back(std::move(d));
  return 0;
}

int32_t requester_operation(Panel& panel, HostWord* block, CallRecorder& log) {
  const int32_t sub = int_word(block[0]);
  switch (sub) {
    case kSubAddControl: {
      Call& c = log.record("req_add_control");
      Control control{int_word(block[2]), int_word(block[3]), int_word(block[4]), int_word(block[5]),
                      int_word(block[6]), int_word(block[7]), int_word(block[8])};
      c.args = {control.x, control.y, control.width, control.height, control.id, control.kind, control.word8};
      if (check_requester(panel, block[1], log)) panel.controls.push_back(control);
      return 1;
    }
    case kSubSetHelp: {
      Call& c = log.record("req_set_help");
      c.args = {int_word(block[2])};
      c.texts = {copy_text(block[3])};
      if (!check_requester(panel, block[1], log)) return 0;
      const int32_t id = int_word(block[2]);
      const bool known =
          std::any_of(panel.controls.begin(), panel.controls.end(), [&](const Control& k) { return k.id == id; });
      if (!known) log.violate(ViolationKind::kPanel, "req_set_help for a control that does not exist");
      panel.help.emplace_back(id, c.texts[0]);
      return 1;
    }
    case kSubPrint: {
      Call& c = log.record("req_print");
      c.texts = {copy_text(block[2])};
      c.args = {int_word(block[3]), int_word(block[4]), int_word(block[5]), int_word(block[6]), int_word(block[7])};
      if (!check_requester(panel, block[1], log)) return 0;
      PanelDrawing d;
      d.kind = PanelDrawing::kPrint;
      d.x = int_word(block[3]);
      d.y = int_word(block[4]);
      d.text = c.texts[0];
      panel.drawn.push_back(std::move(d));
      return 1;
    }
    case kSubDrawLine: {
      Call& c = log.record("req_draw_line");
      for (int i = 2; i <= 13; ++i) c.args.push_back(int_word(block[i]));
      if (!check_requester(panel, block[1], log)) return 0;
      PanelDrawing d;
      d.kind = PanelDrawing::kLine;
      d.fx1 = int_word(block[2]);
      d.fy1 = int_word(block[3]);
      d.fx2 = int_word(block[4]);
      d.fy2 = int_word(block[5]);
      d.colour = static_cast<uint32_t>(int_word(block[9]));
      panel.drawn.push_back(std::move(d));
      return 1;
    }
    default:
      log.record("unknown").args = {kOpRequester, sub};
      log.violate(ViolationKind::kOpcode, "unknown panel sub-operation " + std::to_string(sub));
      return 0;
  }
}

}  // namespace

// The walk goes in drawing order, so the last print at a place wins, and a print covered by a
// later picture no longer counts.
PanelNumbers printed_numbers(const Panel& panel) {
  PanelNumbers n;
  for (const PanelDrawing& d : panel.drawn) {
    if (d.kind != PanelDrawing::kPrint) continue;
    // The three fields start at x 0, 22 and 45.
    int32_t& field = d.x < 11 ? n.low : d.x < 34 ? n.middle : n.high;
    // The limits lie about half way between the starts, so a print at x 24 is the middle field,
    // whatever its y. Text without a leading number gives 0.
    field = std::atoi(d.text.c_str());
  }
  return n;
}

bool is_panel_opcode(int32_t opcode) {
  return opcode == kOpOpenRequester || opcode == kOpCloseRequester || opcode == kOpRequester ||
         opcode == kOpReqPutImage;
}

int32_t panel_call(Panel& panel, int32_t opcode, HostWord* block, CallRecorder& log) {
  switch (opcode) {
    case kOpOpenRequester: return open_requester(panel, block, log);
    case kOpCloseRequester:
      log.record("host_close_requester");
      // Only the flag changes: title, controls and drawings can still be read until the next
      // opening resets them.
      if (check_requester(panel, block[0], log)) panel.open = false;
      return 0;
    case kOpReqPutImage: return put_image(panel, block, log);
    // Any other opcode is taken for a requester operation, so is_panel_opcode has to be asked
    // first.
    default: return requester_operation(panel, block, log);
  }
}

}  // namespace hostsim
