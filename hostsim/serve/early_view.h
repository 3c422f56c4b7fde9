// The plug-in's view reduced for the page as soon as the plug-in announces
// it (host_update_rect), on a thread of its own, while the step goes on: the
// step's reply then finds it made, instead of reducing the frame after the
// plug-in has returned. A host paints what the plug-in announces when it
// announces it; the picture made is taken only under the same key: the
// same region at the same size, of the same pixels, with no call of the
// plug-in's since.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "hostsim/base/channel_order.h"
#include "hostsim/base/image.h"
#include "hostsim/files/viewer_picture.h"

namespace hostsim {

class EarlyView {
 public:
  struct Key {
    Region region;
    int32_t fit_width = 0, fit_height = 0;
    uint64_t host_calls = 0;           // SimHost::host_calls() when it was asked for
    const uint32_t* pixels = nullptr;  // the view's pixels then
    bool operator==(const Key&) const = default;
  };

  EarlyView();
  ~EarlyView();
  EarlyView(const EarlyView&) = delete;
  EarlyView& operator=(const EarlyView&) = delete;

  // Starts reducing view, as shrunk_view does, under key. While one is being
  // made, nothing is started: its key is older, and a take under the new
  // one finds nothing. view must stay as it is until settle() or take().
  void start(const Image& view, const ChannelOrder& order, const Key& key);
  // Waits for the one being made; its bytes when they were made under key.
  std::optional<ViewBytes> take(const Key& key);
  // Waits for the one being made: view may change after.
  void settle();

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable asked_, made_;
  const Image* view_ = nullptr;  // being made while not null
  ChannelOrder order_;
  Key key_;  // of the one being made, or made last
  std::optional<ViewBytes> bytes_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace hostsim
