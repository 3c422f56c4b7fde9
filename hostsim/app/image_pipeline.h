// Reading and writing image files alongside the plug-in's work: the next
// images of a range read ahead, and saved grey views encoded by a few writer
// threads through a bounded queue, so that memory stays flat over a long
// range. The buffers of each stage (pictures, decoded samples, grey levels,
// encoded files) go round from one frame to the next: a range's frames
// touch no fresh memory once the first few are through.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "hostsim/app/grey_png.h"
#include "hostsim/base/image.h"
#include "hostsim/files/completion_order.h"
#include "hostsim/files/image_store.h"

namespace hostsim {

class ImagePipeline : public BackgroundWriter {
 public:
  // writers: threads encoding grey views; ahead: pictures read ahead at
  // most; general reads and writes what the PNG way does not (frame_store.h).
  ImagePipeline(unsigned writers, size_t ahead, const ImageStore& general);
  // Both shares of the cores given: writers and pictures read ahead, as many
  // together as the cores, at least one each.
  static std::pair<unsigned, size_t> shares(int cores);
  ~ImagePipeline() override;  // finishes the writes started
  ImagePipeline(const ImagePipeline&) = delete;
  ImagePipeline& operator=(const ImagePipeline&) = delete;

  // The picture at path: the one read ahead when it was, else read now. A
  // read runs on a thread of its own and is waited for read_timeout at
  // most: a file that keeps its decoder longer fails, and its thread is left.
  std::optional<Image> read(const std::string& path, const ChannelOrder& channel_position, const ReadChoice& choice,
                            ImageFacts* facts, Problem& problem);
  void read_ahead(const std::string& path, const ChannelOrder& channel_position, const ReadChoice& choice) override;
  // A picture read earlier that its holder lets go: its buffer takes the next frame.
  void recycle(Image&& image);

  std::chrono::milliseconds read_timeout{60000};
  // Whether a read was given up: its thread may still be in the decoder, so
  // the program must end without unloading the libraries under it.
  bool abandoned_reads() const { return abandoned_.load(); }

  // Queues a grey view to be written, as its levels, a byte a pixel; waits
  // while the queue is full. done is called in the order the views were
  // queued, whichever writer finishes first.
  void write_grey(const std::string& path, const Image& image,
                  std::function<void(const Problem& problem)> done) override;
  // Waits until every write queued is done.
  void finish_writes() override;
  // Waits until every write queued and the read ahead are done.
  void finish_background() override;

 private:
  struct Job {
    std::string path;
    GreyLevels grey;
    std::function<void(const Problem&)> done;
    uint64_t ticket;
  };
  void writer();

  const ImageStore& general_;
  std::mutex mutex_;
  std::condition_variable work_, room_, idle_;
  std::deque<Job> queue_;
  CompletionOrder order_;
  unsigned writer_count_;
  size_t busy_ = 0, capacity_;
  bool stopping_ = false;
  std::vector<std::thread> writers_;
  // The level buffers of views written, for the next views: a fresh buffer
  // a frame costs the host's thread its page faults.
  std::vector<std::vector<uint8_t>> spare_;

  // The readers' buffers between frames, as many as may be in use at once;
  // shared with the reading threads, which may outlive the pipeline.
  struct ReadSpares {
    std::mutex mutex;
    size_t most = 0;
    std::vector<std::vector<uint32_t>> pixels;
    std::vector<std::vector<uint8_t>> samples;
    ReadBuffers take();
    void give_samples(std::vector<uint8_t>&& samples);
    void give_pixels(std::vector<uint32_t>&& pixels);
  };
  std::shared_ptr<ReadSpares> read_spares_ = std::make_shared<ReadSpares>();

  struct ReadResult {
    std::optional<Image> image;
    ImageFacts facts;
    Problem problem;
  };
  // The reader's result, moved out when taken: one picture is never copied.
  using Pending = std::future<ReadResult>;
  Pending start_read(const std::string& path, const ChannelOrder& order, const ReadChoice& choice);
  // The result, or a failure once read_timeout has passed.
  ReadResult wait_for(Pending& pending, const std::string& path);

  // The pictures being read ahead, by path, channel order and choice; ahead_limit_ at most.
  size_t ahead_limit_;
  std::mutex ahead_mutex_;
  std::map<std::tuple<std::string, ChannelOrder, ReadChoice>, Pending> ahead_;
  std::atomic<bool> abandoned_{false};
};

}  // namespace hostsim
