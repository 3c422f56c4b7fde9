/*
 * Reduces an announced view on a worker thread and hands the bytes over under an equal key. view_
 * is both the job and the busy flag: start sets it, serve clears it after storing bytes_, and take
 * and settle wait for that. mutex_ guards them all.
 */
#include "hostsim/serve/early_view.h"

#include <utility>

namespace hostsim {

EarlyView::EarlyView() : thread_([this] { serve(); }) {}

EarlyView::~EarlyView() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  asked_.notify_all();
  thread_.join();
}

void EarlyView::start(const Image& view, const ChannelOrder& order, const Key& key) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (view_ != nullptr) return;
    view_ = &view;
    order_ = order;
    key_ = key;
    bytes_.reset();
  }
  asked_.notify_all();
}

std::optional<ViewBytes> EarlyView::take(const Key& key) {
  std::unique_lock<std::mutex> lock(mutex_);
  made_.wait(lock, [&] { return view_ == nullptr; });
  if (!bytes_ || !(key_ == key)) return std::nullopt;
  std::optional<ViewBytes> taken = std::move(bytes_);
  bytes_.reset();
  return taken;
}

void EarlyView::settle() {
  std::unique_lock<std::mutex> lock(mutex_);
  made_.wait(lock, [&] { return view_ == nullptr; });
}

void EarlyView::serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    asked_.wait(lock, [&] { return ending_ || view_ != nullptr; });
    if (ending_) return;
    const Image& view = *view_;
    const ChannelOrder order = order_;
    const Key key = key_;
    // Unlocked for the reduction, so that start can turn a second request away without waiting;
    // the pixels are then read with no lock held.
    lock.unlock();
    ViewBytes made = shrunk_view(view, order, key.region, key.fit_width, key.fit_height);
    lock.lock();
    bytes_ = std::move(made);
    view_ = nullptr;
    made_.notify_all();
  }
}

}  // namespace hostsim
