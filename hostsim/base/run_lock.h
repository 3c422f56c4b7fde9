// The lock for what a run shares with background threads (the writers of
// saved images). A build without threads (the 32-bit Windows one here: its
// compiler has no std::mutex) does no background work, and its lock does
// nothing.
#pragma once

#if defined(_WIN32) && !defined(_GLIBCXX_HAS_GTHREADS)
namespace hostsim {
struct RunMutex {
  void lock() {}
  void unlock() {}
};
}  // namespace hostsim
#else
#include <mutex>
namespace hostsim {
using RunMutex = std::mutex;
}  // namespace hostsim
#endif

namespace hostsim {

// Holds a RunMutex for a scope.
class RunLock {
 public:
  explicit RunLock(RunMutex& mutex) : mutex_(mutex) { mutex_.lock(); }
  ~RunLock() { mutex_.unlock(); }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  RunMutex& mutex_;
};

}  // namespace hostsim
