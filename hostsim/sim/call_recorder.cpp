#include "hostsim/sim/call_recorder.h"

#include <algorithm>

namespace hostsim {

const char* kind_name(ViolationKind kind) {
  switch (kind) {
    case ViolationKind::kOrder: return "order";
    case ViolationKind::kPanel: return "panel";
    case ViolationKind::kRecord: return "record";
    case ViolationKind::kBlock: return "block";
    case ViolationKind::kCommand: return "command";
    case ViolationKind::kOpcode: return "opcode";
  }
  return "unknown";
}

Call& CallRecorder::record(std::string op) {
  close_run();
  ++count_;
  if (!keep_) {
    // The same storage every time: a call nobody keeps costs no allocation.
    scratch_.args.clear();
    scratch_.texts.clear();
    scratch_.answer.clear();
    scratch_.result = 0;
    scratch_.run = PutBlockRun{};
    return scratch_;
  }
  calls_.push_back(Call{});
  calls_.back().op = std::move(op);
  return calls_.back();
}

PutBlockRun& CallRecorder::start_run(int32_t x, int32_t y) {
  Call& call = record("host_put_block");
  in_run_ = true;
  run_ = &call.run;
  run_->min_x = run_->max_x = x;
  run_->min_y = run_->max_y = y;
  run_->row_order = x == 0 && y == 0;
  run_->last_x = x - 1;
  run_->last_y = y;
  return *run_;
}

// A run's box and checksum are settled when it ends, so that the per-pixel
// path keeps no chain of its own.
void CallRecorder::settle_row() const {
  if (cursor_.width == 0) return;
  cursor_.width = 0;
  run_->count += static_cast<uint64_t>(cursor_.next_x - 1 - run_->last_x);
  run_->last_x = cursor_.next_x - 1;
}

void CallRecorder::close_run() const {
  settle_row();
  if (!in_run_) return;
  in_run_ = false;
  if (!keep_) return;  // nobody reads the run's box and checksum
  PutBlockRun& r = *run_;
  const Image& image = *destination_;
  r.max_x = std::max(r.max_x, r.last_x);
  const int32_t width = image.width;
  const int32_t x0 = std::max(r.min_x, 0), x1 = std::min(r.max_x, width - 1);
  const int32_t y0 = std::max(r.min_y, 0), y1 = std::min(r.max_y, image.height - 1);
  uint64_t h = 0xcbf29ce484222325ull;
  for (int32_t y = y0; y <= y1 && x0 <= x1; ++y)
    h = checksum_words(&image.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x0)],
                       static_cast<size_t>(x1 - x0 + 1), h);
  r.checksum = h;
}

}  // namespace hostsim
