// The store a program reads its frames and writes its grey views through:
// the usual frame (8-bit RGBA PNG) read and the grey views written as PNG by
// libspng here, everything else by the general store it is given (the image
// library's), all of it behind the pipeline that reads ahead and writes in
// the background.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hostsim/app/grey_png.h"
#include "hostsim/app/image_pipeline.h"
#include "hostsim/app/thumbnail_uri.h"
#include "hostsim/files/image_store.h"

namespace hostsim {

// One frame read: an 8-bit RGBA PNG with its own alpha, in RGBA order, by
// libspng into the buffers; any other by general.
std::optional<Image> read_frame(const ImageStore& general, const std::string& path, const ChannelOrder& order,
                                const ReadChoice& choice, ImageFacts* facts, Problem& problem, ReadBuffers& buffers);

// One grey view written: a PNG by libspng (its bytes encoded in png), any
// other format by general.
Problem write_grey_view(const ImageStore& general, const std::string& path, const GreyLevels& grey,
                        std::vector<uint8_t>& png);

class FrameStore : public ImageStore {
 public:
  // general outlives the store; the pipeline is sized for the cores given.
  FrameStore(const ImageStore& general, int cores);

  std::optional<Image> read(const std::string& path, const ChannelOrder& order, const ReadChoice& choice,
                            ImageFacts* facts, Problem& problem) const override;
  std::optional<ImageFacts> facts(const std::string& path, const ReadChoice& choice, Problem& problem) const override;
  // A PNG holds 8 or 16 bits: its colour is the host's image's, and the
  // library is not loaded to say so.
  std::optional<ColourPicture> read_colour(const std::string& path, const ReadChoice& choice,
                                           Problem& problem) const override;
  Problem write_rgba(const std::string& path, const Image& image, const ChannelOrder& order) const override {
    return general_.write_rgba(path, image, order);
  }
  Problem write_grey(const std::string& path, const Image& image) const override;
  Problem write_like(const std::string& path, const Image& image, const ChannelOrder& order,
                     const std::string& like) const override {
    return general_.write_like(path, image, order, like);
  }
  bool can_write(const std::string& extension) const override;
  std::string thumbnail(const Image& image, const ChannelOrder& order, int32_t max_width) const override {
    return thumbnail_uri(image, order, max_width);
  }
  void recycle(Image&& image) const override { pipeline_.recycle(std::move(image)); }
  BackgroundWriter* background() const override { return &pipeline_; }
  ImagePipeline& pipeline() const { return pipeline_; }

 private:
  const ImageStore& general_;
  mutable ImagePipeline pipeline_;
};

}  // namespace hostsim
