// A thread of the report's own: the frames' checks run there, in the order
// they were posted, while the host goes on to the next frame. At most a few
// frames wait, so that a long range stays small in memory.
#pragma once

#include <cstddef>
#include <functional>

#if defined(_WIN32) && !defined(_GLIBCXX_HAS_GTHREADS)
namespace hostsim {

// A build without threads (the 32-bit Windows one: its compiler has no
// std::thread) runs each job as it is posted.
class ReportWorker {
 public:
  void post(std::function<void()> job) { job(); }
  void drain() {}
};

}  // namespace hostsim
#else
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace hostsim {

class ReportWorker {
 public:
  ReportWorker() = default;
  ~ReportWorker();
  ReportWorker(const ReportWorker&) = delete;
  ReportWorker& operator=(const ReportWorker&) = delete;

  // Runs job after every job posted before it; waits while kMostWaiting wait.
  void post(std::function<void()> job);
  // Returns once every job posted has run.
  void drain();

  static constexpr size_t kMostWaiting = 4;

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()> > jobs_;
  bool running_job_ = false, stopping_ = false;
  std::thread thread_;
};

}  // namespace hostsim
#endif
