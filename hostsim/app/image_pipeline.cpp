#include "hostsim/app/image_pipeline.h"

#include <cstring>

#include "hostsim/app/frame_store.h"
#include "hostsim/base/worker_signals.h"

namespace hostsim {

ImagePipeline::ImagePipeline(unsigned writers, size_t ahead, const ImageStore& general)
    : general_(general), writer_count_(std::max(1u, writers)), capacity_(2 * writer_count_), ahead_limit_(ahead) {
  // Those ahead and the few the host holds while it moves from one frame to
  // the next (the one it shows, its source and the one it lets go).
  read_spares_->most = ahead + 4;
}

std::pair<unsigned, size_t> ImagePipeline::shares(int cores) {
  // Decoding an RGBA plate costs a little more than encoding its grey view
  // (zlib's inflate of four channels against deflate of one; a noisy plate
  // about 50 ms against 38 at 1920 x 1080), so two fifths of the cores
  // write, to the nearest, and the rest read. Of 15, 6 writers took a noisy
  // range 10% less wall time than 5 did, and 3 or 7 more; of 4, 2 writers
  // took 30-45% less than 1, which the writing alone held up
  // (bench_save_range's plates).
  const auto n = static_cast<unsigned>(std::max(2, cores));
  const unsigned writers = std::max(1u, (2 * n + 2) / 5);
  return {writers, n - writers};
}

ReadBuffers ImagePipeline::ReadSpares::take() {
  std::lock_guard<std::mutex> lock(mutex);
  ReadBuffers b;
  if (!pixels.empty()) b.pixels = std::move(pixels.back()), pixels.pop_back();
  if (!samples.empty()) b.samples = std::move(samples.back()), samples.pop_back();
  return b;
}

void ImagePipeline::ReadSpares::give_samples(std::vector<uint8_t>&& buffer) {
  std::lock_guard<std::mutex> lock(mutex);
  if (buffer.capacity() > 0 && samples.size() < most) samples.push_back(std::move(buffer));
}

void ImagePipeline::ReadSpares::give_pixels(std::vector<uint32_t>&& buffer) {
  std::lock_guard<std::mutex> lock(mutex);
  if (buffer.capacity() > 0 && pixels.size() < most) pixels.push_back(std::move(buffer));
}

void ImagePipeline::recycle(Image&& image) { read_spares_->give_pixels(std::move(image.pixels)); }

// The writes drain first. stopping_ is then set under the lock, so that a writer about to wait
// cannot miss the wake-up.
ImagePipeline::~ImagePipeline() {
  finish_background();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : writers_) t.join();
}

ImagePipeline::Pending ImagePipeline::start_read(const std::string& path, const ChannelOrder& order,
                                                 const ReadChoice& choice) {
  auto task = std::make_shared<std::packaged_task<ReadResult()>>(
      [path, order, choice, spares = read_spares_, general = &general_] {
        ReadResult r;
        ReadBuffers buffers = spares->take();
        r.image = read_frame(*general, path, order, choice, &r.facts, r.problem, buffers);
        spares->give_samples(std::move(buffers.samples));
        return r;
      });
  Pending pending = task->get_future();
  // Detached, so that a decoder that never returns holds no one but itself.
  std::thread([task] {
    keep_signals_off_this_thread();
    (*task)();
  }).detach();
  return pending;
}

ImagePipeline::ReadResult ImagePipeline::wait_for(Pending& pending, const std::string& path) {
  if (pending.wait_for(read_timeout) == std::future_status::ready) return pending.get();
  abandoned_ = true;
  ReadResult r;
  r.problem = {"", "cannot read image " + path + ": it did not finish reading within " +
                       std::to_string(read_timeout.count() / 1000) + " s"};
  return r;
}

std::optional<Image> ImagePipeline::read(const std::string& path, const ChannelOrder& channel_position,
                                         const ReadChoice& choice, ImageFacts* facts, Problem& problem) {
  Pending pending;
  {
    // The lock covers only the lookup, not the wait. Taking the entry out frees its place; a later
    // read of the same picture starts anew.
    std::lock_guard<std::mutex> lock(ahead_mutex_);
    if (auto it = ahead_.find({path, channel_position, choice}); it != ahead_.end()) {
      pending = std::move(it->second);
      ahead_.erase(it);
    }
  }
  if (!pending.valid()) pending = start_read(path, channel_position, choice);
  ReadResult r = wait_for(pending, path);
  problem = r.problem;
  if (facts != nullptr) *facts = r.facts;
  return std::move(r.image);
}

void ImagePipeline::read_ahead(const std::string& path, const ChannelOrder& channel_position,
                               const ReadChoice& choice) {
  std::lock_guard<std::mutex> lock(ahead_mutex_);
  const auto key = std::make_tuple(path, channel_position, choice);
  // Beyond the limit a request is silently dropped, and read loads the picture when asked. A
  // finished entry still counts until it is taken.
  if (ahead_.count(key) != 0 || ahead_.size() >= ahead_limit_) return;
  ahead_[key] = start_read(path, channel_position, choice);
}

void ImagePipeline::write_grey(const std::string& path, const Image& image, std::function<void(const Problem&)> done) {
  GreyLevels grey;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spare_.empty()) {
      grey.levels = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  grey_levels_into(image, grey);
  std::unique_lock<std::mutex> lock(mutex_);
  if (writers_.empty())
    for (unsigned i = 0; i < writer_count_; ++i)
      writers_.emplace_back([this] {
        keep_signals_off_this_thread();
        writer();
      });
  room_.wait(lock, [&] { return queue_.size() < capacity_; });
  queue_.push_back(Job{path, std::move(grey), std::move(done), order_.ticket()});
  work_.notify_one();
}

void ImagePipeline::finish_writes() {
  std::unique_lock<std::mutex> lock(mutex_);
  // busy_ counts views taken off the queue but not yet finished; an empty queue alone would not
  // mean done.
  idle_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
}

void ImagePipeline::finish_background() {
  finish_writes();
  // Pictures read ahead that nobody will ask for still finish now, while the
  // libraries they use are all there.
  std::lock_guard<std::mutex> lock(ahead_mutex_);
  for (auto& [key, pending] : ahead_)
    if (pending.wait_for(read_timeout) != std::future_status::ready) abandoned_ = true;
  ahead_.clear();
}

void ImagePipeline::writer() {
  std::vector<uint8_t> png;  // the file's bytes, kept from one view to the next
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    room_.notify_one();
    lock.unlock();
    const Problem problem = write_grey_view(general_, job.path, job.grey, png);
    order_.done(job.ticket, [done = std::move(job.done), problem] { done(problem); });
    lock.lock();
    spare_.push_back(std::move(job.grey.levels));
    --busy_;
    if (queue_.empty() && busy_ == 0) idle_.notify_all();
  }
}

}  // namespace hostsim
