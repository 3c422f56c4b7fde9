// A frame's pixels as the report's checks take them: the source's alpha and
// the view's grey, a byte a pixel each, in buffers used again frame after
// frame; and what the grey tells (a thumbnail, whether it was inverted).
#pragma once

#include <cstdint>
#include <vector>

#include "hostsim/base/channel_order.h"
#include "hostsim/base/image.h"
#include "hostsim/base/run_lock.h"
#include "hostsim/report/matte_regions.h"
#include "hostsim/report/matte_stats.h"

namespace hostsim {

// Byte buffers of a frame's size, taken on the host's thread and given back
// by the report's once it is done with them: a range's frames are one size,
// and fresh buffers each frame cost page faults as large as the copy.
class SpareBytes {
 public:
  // A buffer of n bytes, one given back when there is one; its bytes are
  // whatever they were.
  std::vector<uint8_t> take(size_t n);
  void give(std::vector<uint8_t> bytes);

 private:
  static constexpr size_t kMostSpare = 12;
  RunMutex mutex_;
  std::vector<std::vector<uint8_t>> spare_;
};

// What of a frame the checks need, taken on the host's thread in one pass:
// the source's alpha and the view's grey (a saved or written view is grey),
// a byte a pixel each, so that the host can go on to the next frame.
struct FrameBytes {
  AlphaPlane alpha;
  std::vector<uint8_t> grey;
};

// The alpha of source and the grey of view, into buffers taken from spare;
// empty when the two differ in size.
FrameBytes frame_bytes(const Image& source, const Image& view, const ChannelOrder& order, SpareBytes& spare);

// The alpha of source and the grey the plug-in draws for it with the clips
// (of the inverted alpha when inverted), as drawn_level gives it: a frame
// beside a chunk, drawn as the chunk's views were.
FrameBytes drawn_frame_bytes(const Image& source, int32_t low, int32_t high, bool inverted);

// The grey view at most max_width wide, nearest pixel, for its thumbnail.
Image small_grey(const FrameBytes& bytes, const ChannelOrder& order, int32_t max_width);

// Whether the view was drawn inverted: a pixel of the most alpha drawn
// darker than one of the least. A matte of one alpha tells nothing: not inverted.
bool drawn_inverted(const FrameBytes& bytes, const MatteStats& stats);

}  // namespace hostsim
