// Work finished out of order, told in order: each piece takes a ticket when
// it is handed over, and its completion runs once every earlier ticket's
// has, on whichever thread finished last.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "hostsim/base/run_lock.h"

namespace hostsim {

class CompletionOrder {
 public:
  // The next ticket, in the order of handing over.
  uint64_t ticket();
  // The piece with this ticket is done: runs its completion, and those of
  // the pieces after it that were waiting, in ticket order.
  void done(uint64_t ticket, std::function<void()> completion);

 private:
  RunMutex mutex_;
  uint64_t next_ticket_ = 0, next_told_ = 0;
  std::map<uint64_t, std::function<void()>> waiting_;
};

}  // namespace hostsim
