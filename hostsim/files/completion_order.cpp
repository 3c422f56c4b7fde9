/*
 * Runs completions in the order of their tickets, however they arrive: done() keeps one waiting
 * until those of the earlier tickets have run.
 */
#include "hostsim/files/completion_order.h"

#include <utility>

namespace hostsim {

uint64_t CompletionOrder::ticket() {
  RunLock lock(mutex_);
  return next_ticket_++;
}

void CompletionOrder::done(uint64_t ticket, std::function<void()> completion) {
  RunLock lock(mutex_);
  waiting_[ticket] = std::move(completion);
  for (auto it = waiting_.find(next_told_); it != waiting_.end(); it = waiting_.find(++next_told_)) {
    it->second();
    waiting_.erase(it);
  }
}

}  // namespace hostsim
