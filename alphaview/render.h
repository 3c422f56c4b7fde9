// The grey view of the current image's alpha: one library-wide table from an
// alpha value to a finished grey pixel, and the two ways of putting it into
// the host's destination image.
#pragma once

#include <array>
#include <cstdint>

#include "host/host_record.h"

// Entry a is the grey pixel (all four bytes equal) that alpha a shows as.
struct AlphaTable {
  std::array<uint32_t, 256> entry;
};

enum RenderMode : int32_t {
  kRenderPreview = 0,  // one host_put_block per pixel, for the open panel
  kRenderWrite = 1,    // destination overwritten in place, for saving and writing
};

// The grey pixel whose four bytes are all level.
constexpr uint32_t grey_pixel(uint32_t level) { return level * 0x01010101u; }

// Fills the table from the clips: black below start, the ramp from start to
// end (division first, then multiplication, in double, truncated), white above
// end. With start equal to end the one entry there is white: a hard threshold.
void build_alpha_table(AlphaTable& table, int32_t start, int32_t end);

// Copies the source pixels over the destination.
void restore_destination(HostRecord& host);

// Renders the view with the clips start and end, inverted or not; any mode
// other than kRenderPreview writes. Ends with one host_update_rect over the
// whole image and returns its result.
int32_t render_alpha(HostRecord& host, int32_t start, int32_t end, bool inverted, int32_t mode);
