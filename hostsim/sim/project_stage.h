// The project as the host holds it while the plug-in works: the current
// image presented as a source and a destination, the rule that the
// destination is taken in as the image's content when the host leaves it,
// the undo point, and the images the host was asked to save.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/host_record.h"
#include "hostsim/base/image.h"
#include "hostsim/sim/project.h"

namespace hostsim {

struct SavedImage {
  std::string file_name;  // as the command named it
  Image pixels;           // the destination image when it was saved
};

class ProjectStage {
 public:
  // Presents the project's current image through record, whose image fields
  // and block pointers the stage keeps up to date; record outlives the stage.
  ProjectStage(Project project, HostRecord& record, const ChannelOrder& channel_position);
  ProjectStage(const ProjectStage&) = delete;
  ProjectStage& operator=(const ProjectStage&) = delete;

  const Project& project() const { return project_; }
  const Image& source() const { return *source_; }
  // Moves on each time a source is presented, so that what is worked out
  // from a source can be kept until another comes.
  uint64_t source_serial() const { return source_serial_; }
  const Image& destination() const { return destination_; }
  Image& destination() { return destination_; }

  // Leaves the current image, taking its destination in, and presents another.
  void make_current(size_t layer, int32_t number);

  // The project as it stands now: the current image's live destination is
  // taken in as its content.
  const Project& committed_project();

  // "TV_UPDATEUNDO": the committed project becomes the undo point.
  void set_undo_point();
  // Back to the undo point; false without one.
  bool undo();
  // Whether an undo would change an image: there is an undo point, and an
  // image was committed with new content since it was set.
  bool undoable() const { return undo_point_.has_value() && changed_since_undo_point_; }

  // "TV_SaveImage": the destination as it is now, under the name given.
  void save(const std::string& file_name);
  const std::vector<SavedImage>& saved() const { return saved_; }
  // Called when an image's content is replaced by what its destination held.
  std::function<void(const Layer& layer, int32_t number)> on_change;
  // Called with each saved image's name and pixels (the destination itself,
  // read during the call), e.g. to write a file; saved() then keeps the
  // names without the pixels, so that a long range does not pile up.
  std::function<void(const std::string& file_name, const Image& pixels)> on_save;

 private:
  void present_current();
  void commit_current(bool leaving);
  Image& content(Layer& layer, int32_t number);

  HostRecord& record_;
  ChannelOrder channel_position_;
  PixelBlock source_block_{};
  PixelBlock destination_block_{};
  // The source is the current image's content itself, so that showing an
  // image copies it once, into the destination; it is a copy of its own
  // (source_copy_) only once the slot takes content the plug-in made.
  Image source_copy_;
  const Image* source_ = &source_copy_;
  uint64_t source_serial_ = 0;
  Image destination_;
  Project project_;
  std::optional<Project> undo_point_;
  bool changed_since_undo_point_ = false;
  std::vector<SavedImage> saved_;
};

}  // namespace hostsim
