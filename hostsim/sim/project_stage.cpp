#include "hostsim/sim/project_stage.h"

#include <cstring>

namespace hostsim {

ProjectStage::ProjectStage(Project project, HostRecord& record, const ChannelOrder& channel_position)
    : record_(record), project_(std::move(project)) {
  channel_position_ = channel_position;
  record_.source = &source_block_;
  record_.destination = &destination_block_;
  present_current();
}

Image& ProjectStage::content(Layer& layer, int32_t number) {
  ImageSlot& slot = layer.slot(number);
  // Without a loader an empty Image is stored, so the returned reference has an object behind it.
  if (!slot.content) slot.content = project_.loader ? project_.loader(layer, number) : Image{};
  return *slot.content;
}

void ProjectStage::present_current() {
  source_copy_ = Image{};
  source_ = &source_copy_;
  if (!project_.layers.empty() && project_.layers[project_.current_layer].has_image(project_.current_image))
    source_ = &content(project_.layers[project_.current_layer], project_.current_image);
  ++source_serial_;
  destination_ = *source_;
  // The plug-in only reads the source: a const image behind a pointer it is given as it is.
  source_block_ =
      PixelBlock{source_->width, source_->height, {0, 1, 2, 3}, const_cast<uint32_t*>(source_->pixels.data())};
  destination_block_ = PixelBlock{destination_.width, destination_.height, {0, 1, 2, 3}, destination_.pixels.data()};
  std::memcpy(source_block_.channel_position, channel_position_.position.data(), 4);
  std::memcpy(destination_block_.channel_position, channel_position_.position.data(), 4);
  record_.image_width = source_->width;
  record_.image_height = source_->height;
}

// What the destination holds when the host leaves an image is that image's
// content. An image left unchanged that can be read again is dropped then,
// and only then: while it is current its content is what a later commit
// compares the destination with.
void ProjectStage::commit_current(bool leaving) {
  if (project_.layers.empty()) return;
  Layer& layer = project_.layers[project_.current_layer];
  if (!layer.has_image(project_.current_image)) return;
  ImageSlot& slot = layer.slot(project_.current_image);
  if (slot.content && *slot.content == destination_) {
    if (leaving && !slot.changed && project_.loader) {
      source_ = &source_copy_;  // the content goes; a new image is shown next
      if (project_.unloader) project_.unloader(layer, project_.current_image, std::move(*slot.content));
      slot.content.reset();
    }
    return;
  }
  // The source keeps showing what it showed while the slot takes the new content.
  if (slot.content && source_ == &*slot.content) {
    source_copy_ = *slot.content;
    source_ = &source_copy_;
    source_block_.pixels = source_copy_.pixels.data();
  }
  slot.content = destination_;
  slot.changed = true;
  changed_since_undo_point_ = true;
  if (on_change) on_change(layer, project_.current_image);
}

void ProjectStage::make_current(size_t layer, int32_t number) {
  commit_current(true);
  project_.current_layer = layer;
  project_.current_image = number;
  present_current();
}

const Project& ProjectStage::committed_project() {
  commit_current(false);
  return project_;
}

void ProjectStage::set_undo_point() {
  undo_point_ = committed_project();
  // Cleared last, as the commit above may set it.
  changed_since_undo_point_ = false;
}

bool ProjectStage::undo() {
  if (!undo_point_) return false;
  // Copied, not moved, so the same point can be restored again.
  project_ = *undo_point_;
  changed_since_undo_point_ = false;
  present_current();
  return true;
}

// Saving does not commit; the slot is untouched.
void ProjectStage::save(const std::string& file_name) {
  if (on_save) {
    on_save(file_name, destination_);
    saved_.push_back(SavedImage{file_name, Image{}});
  } else {
    saved_.push_back(SavedImage{file_name, destination_});
  }
}

}  // namespace hostsim
