// The record of every host call, in order, and of what was wrong in them.
// A run of consecutive host_put_block calls is kept as one summary, settled
// when the next call is recorded or the record is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/base/image.h"
#include "hostsim/sim/call_log.h"
#include "hostsim/sim/violation.h"

namespace hostsim {

// Where a run in row order goes on: the destination row y, and the x the
// next block must have.
struct RowCursor {
  uint32_t* row = nullptr;
  int32_t y = 0;
  int32_t next_x = 0;
  int32_t width = 0;  // the row's width; 0 when the short path is off
};

class CallRecorder {
 public:
  // destination: the image the put-block runs write into; its pixels are
  // summed into a run's checksum when the run ends.
  explicit CallRecorder(const Image& destination, bool keep = true) : destination_(&destination), keep_(keep) {}

  // Ends any put-block run and appends a call named op.
  Call& record(std::string op);

  // The run the last call started, or null when the last call is no put-block run.
  PutBlockRun* open_run() {
    settle_row();
    return in_run_ ? run_ : nullptr;
  }
  // The short path of the open run: while it is on (width not 0), a 1 x 1
  // block with words 5 and 6 zero at (next_x, y), next_x below width, only
  // stores its pixel in row[next_x] and moves next_x on. The run's count and
  // last position catch up when the path is left (open_run, settle_row, the
  // run's end).
  RowCursor& row_cursor() { return cursor_; }
  // Leaves the short path: the count and position it kept go into the run.
  void settle_row() const;
  // Appends a put-block run starting at (x, y).
  PutBlockRun& start_run(int32_t x, int32_t y);

  void violate(ViolationKind kind, std::string what) {
    violations_.push_back(Violation{kind, std::move(what), count_});
  }
  // The calls recorded since the record was last emptied (kept or not).
  size_t count() const { return count_; }

  const std::vector<Call>& calls() const {
    close_run();
    return calls_;
  }
  // The record emptied; the violations stay.
  void clear_calls() {
    cursor_.width = 0;
    in_run_ = false;
    calls_.clear();
    count_ = 0;
  }
  const std::vector<Violation>& violations() const { return violations_; }

  // What the host did on the user's behalf that the user may not have meant:
  // a default taken for a missing answer, an answer refused and asked again.
  void warn(std::string what) { warnings_.push_back(std::move(what)); }
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  void close_run() const;

  const Image* destination_;
  bool keep_;  // false: each call fills scratch_, and only count_ grows
  Call scratch_;
  size_t count_ = 0;
  std::vector<Call> calls_;
  std::vector<Violation> violations_;
  std::vector<std::string> warnings_;
  mutable bool in_run_ = false;  // the last call recorded is a put-block run still growing
  PutBlockRun* run_ = nullptr;   // that run, while in_run_
  mutable RowCursor cursor_;     // on only while in_run_
};

}  // namespace hostsim
