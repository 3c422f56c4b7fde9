#include "hostsim/engine/report_worker.h"

#if !defined(_WIN32) || defined(_GLIBCXX_HAS_GTHREADS)
namespace hostsim {

ReportWorker::~ReportWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ReportWorker::post(std::function<void()> job) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Started with the first frame, not before: a program that blocks its
  // signals in the threads it starts (the live host) has done so by then.
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  changed_.wait(lock, [&] { return jobs_.size() < kMostWaiting; });
  jobs_.push_back(std::move(job));
  changed_.notify_all();
}

void ReportWorker::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return jobs_.empty() && !running_job_; });
}

void ReportWorker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    // Stopping, the jobs still waiting run first: the report keeps every frame.
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    running_job_ = true;
    changed_.notify_all();
    lock.unlock();
    job();
    lock.lock();
    running_job_ = false;
    changed_.notify_all();
  }
}

}  // namespace hostsim
#endif
