/*
 * Runs numbered bands of work on the calling thread and on a pool made at the first use and kept
 * for the process. A call publishes its work and band count under one mutex, wakes the threads,
 * claims bands beside them and returns when the last has finished. Builds without threads run the
 * bands in a plain loop.
 */
#include "hostsim/files/band_pool.h"

#include <algorithm>

#include "hostsim/base/cores.h"

#if !defined(_WIN32) || defined(_GLIBCXX_HAS_GTHREADS)
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#define HOSTSIM_BAND_THREADS 1
#endif

namespace hostsim {

namespace {

void run_in_turn(size_t bands, const std::function<void(size_t)>& work) {
  for (size_t i = 0; i < bands; ++i) work(i);
}

#ifdef HOSTSIM_BAND_THREADS

// The kept threads. A band is claimed under the lock, so that a thread slow
// to wake never takes a band of a later call with the work of an earlier one.
class BandPool {
 public:
  explicit BandPool(size_t threads) {
    for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
  }
  ~BandPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    start_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  BandPool(const BandPool&) = delete;
  BandPool& operator=(const BandPool&) = delete;

  size_t size() const { return threads_.size() + 1; }

  void run(size_t bands, const std::function<void(size_t)>& work) {
    // Only one call at a time may use the shared fields, so a call from another thread that finds
    // the pool taken does its own bands instead of waiting.
    std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
    if (!busy.owns_lock() || threads_.empty() || bands < 2) return run_in_turn(bands, work);
    std::unique_lock<std::mutex> lock(mutex_);
    work_ = &work;
    bands_ = bands;
    next_ = finished_ = 0;
    // The caller still holds the lock here, so it claims band 0 before a woken thread can.
    start_.notify_all();
    while (next_ < bands_) run_claimed(lock);
    // Waits for finished bands, not claimed ones: work_ points at the caller's function, which
    // must outlive each band using it.
    done_.wait(lock, [&] { return finished_ == bands_; });
    work_ = nullptr;
    bands_ = next_ = 0;
  }

 private:
  // Runs the next band, the lock let go meanwhile.
  void run_claimed(std::unique_lock<std::mutex>& lock) {
    const size_t i = next_++;
    const std::function<void(size_t)>& work = *work_;
    lock.unlock();
    work(i);
    lock.lock();
    if (++finished_ == bands_) done_.notify_all();
  }

  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      start_.wait(lock, [&] { return ending_ || next_ < bands_; });
      if (ending_) return;
      run_claimed(lock);
    }
  }

  std::mutex busy_;  // held by the call running
  std::mutex mutex_;
  std::condition_variable start_, done_;
  const std::function<void(size_t)>* work_ = nullptr;
  size_t bands_ = 0, next_ = 0, finished_ = 0;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

BandPool& pool() {
  // The caller counts as one: 4 cores give 3 threads, 16 give 7.
  static BandPool kept(std::clamp<size_t>(static_cast<size_t>(cores_in_use().cores), 1, 8) - 1);
  return kept;
}

#endif

}  // namespace

size_t band_threads() {
#ifdef HOSTSIM_BAND_THREADS
  return pool().size();
#else
  return 1;
#endif
}

void run_bands(size_t bands, const std::function<void(size_t)>& work) {
#ifdef HOSTSIM_BAND_THREADS
  pool().run(bands, work);
#else
  run_in_turn(bands, work);
#endif
}

}  // namespace hostsim
