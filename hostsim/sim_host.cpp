/*
 * Plays the host's side of the plug-in interface: the record carries a pointer back to this object
 * and the address of dispatch, where the plug-in's calls come in. Put-block calls are summed up as
 * one growing run, while other opcodes go to handle or handle_requester, which log the call, check
 * it and act on the panel, the settings or the scripted answers. The plug-in draws into
 * destination_, a copy of the current image, and make_current takes that copy into the project
 * before it presents another image. Broken rules are noted by violate.
 */
#include "hostsim/sim_host.h"

#include <algorithm>
#include <cstring>

#include "host/opcodes.h"

namespace hostsim {

namespace {

const char* text_word(HostWord w) { return reinterpret_cast<const char*>(w); }
std::string copy_text(HostWord w) { return w == 0 ? std::string() : std::string(text_word(w)); }
int32_t int_word(HostWord w) { return static_cast<int32_t>(w); }

// The host keeps its own object in the record's first reserved area.
SimHost* host_of(HostRecord* record) {
  SimHost* host;
  std::memcpy(&host, record->host_reserved0, sizeof host);
  return host;
}

// True if the drawing lies wholly in the rectangle, edges x1 and y1 included. An image at x 10
// with width 20 ends at 29. Sums are 64-bit, so a large position cannot wrap round and seem
// inside.
bool inside(const PanelDrawing& d, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  auto in = [&](int64_t x, int64_t y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
  switch (d.kind) {
    case PanelDrawing::kImage:
      return in(d.x, d.y) && in(static_cast<int64_t>(d.x) + d.width - 1, static_cast<int64_t>(d.y) + d.height - 1);
    case PanelDrawing::kPrint:
      // The painter's font is 4 pixels a character and 6 rows high.
      return in(d.x, d.y) && in(d.x + 4 * static_cast<int64_t>(d.text.size()), d.y + 5);
    case PanelDrawing::kLine:
      // Dropping the 16 fraction bits gives the pixel: 0x58000 is 5.5 and becomes 5. Testing the
      // two ends is enough, since a straight line between two points of a rectangle stays in it.
      return in(d.fx1 >> 16, d.fy1 >> 16) && in(d.fx2 >> 16, d.fy2 >> 16);
  }
  return false;
}

}  // namespace

SimHost::SimHost(Project project, HostOptions options)
    : record_(std::make_unique<HostRecord>()), project_(std::move(project)), options_(options) {
  // The record starts as all zero bytes, so user_data is null until PI_Open sets it; the check in
  // open() relies on that.
  std::memset(record_.get(), 0, sizeof(HostRecord));
  HostRecord& r = *record_;
  r.host_version_major = 11;
  r.host_version_minor = 5;
  SimHost* self = this;
  std::memcpy(r.host_reserved0, &self, sizeof self);
  r.host_call = &SimHost::dispatch;
  std::memcpy(r.channel_position, options_.channel_position, 4);
  r.source = &source_block_;
  r.destination = &destination_block_;
  present_current();
}

SimHost::~SimHost() = default;

// The index is the number of calls logged so far, so a violation raised after the third
// record_call carries 3.
void SimHost::violate(std::string what) {
  violations_.push_back(Violation{std::move(what), calls_.size()});
}

// A run's box and checksum are settled when it ends, so that the per-pixel
// path keeps no chain of its own.
void SimHost::close_put_run() const {
  if (!in_put_run_) return;
  in_put_run_ = false;
  PutBlockRun& r = *run_;
  r.max_x = std::max(r.max_x, r.last_x);
  const int32_t width = destination_.width;
  // A run may hold blocks that lay outside the image, so the box is clipped before it is read. The
  // checksum covers the destination inside that box as it stands now, including pixels the run did
  // not write; an empty box leaves the start value.
  const int32_t x0 = std::max(r.min_x, 0), x1 = std::min(r.max_x, width - 1);
  const int32_t y0 = std::max(r.min_y, 0), y1 = std::min(r.max_y, destination_.height - 1);
  uint64_t h = 0xcbf29ce484222325ull;
  for (int32_t y = y0; y <= y1 && x0 <= x1; ++y)
    h = checksum_words(&destination_.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x0)],
                 static_cast<size_t>(x1 - x0 + 1), h);
  r.checksum = h;
}

// Ends the run first because run_ points into calls_, and push_back may move the elements. For the
// same reason the returned reference is good only until the next record_call.
Call& SimHost::record_call(std::string op) {
  close_put_run();
  calls_.push_back(Call{});
  calls_.back().op = std::move(op);
  return calls_.back();
}

// ---- presenting the current image ----

Image& SimHost::content(Layer& layer, int32_t number) {
  ImageSlot& slot = layer.slot(number);
  if (!slot.content) slot.content = project_.loader ? project_.loader(layer, number) : Image{};
  return *slot.content;
}

void SimHost::present_current() {
  if (project_.layers.empty() || !project_.layers[project_.current_layer].has_image(project_.current_image)) {
    source_ = Image{};
  } else {
    source_ = content(project_.layers[project_.current_layer], project_.current_image);
  }
  // Both images are copies, so writes to the destination reach neither the project nor the source.
  // The blocks take their pixel addresses after the assignments, which may have moved the buffers.
  destination_ = source_;
  source_block_ = PixelBlock{source_.width, source_.height, {0, 1, 2, 3}, source_.pixels.data()};
  destination_block_ = PixelBlock{destination_.width, destination_.height, {0, 1, 2, 3}, destination_.pixels.data()};
  std::memcpy(source_block_.channel_position, options_.channel_position, 4);
  std::memcpy(destination_block_.channel_position, options_.channel_position, 4);
  record_->image_width = source_.width;
  record_->image_height = source_.height;
}

// What the destination holds when the host leaves an image is that image's content.
void SimHost::commit_current() {
  if (project_.layers.empty()) return;
  Layer& layer = project_.layers[project_.current_layer];
  if (!layer.has_image(project_.current_image)) return;
  ImageSlot& slot = layer.slot(project_.current_image);
  // The presented copies do not depend on the slot, so dropping its content here leaves source_
  // and destination_ intact.
  if (slot.content && *slot.content == destination_) {
    // An image that can be read again is not kept while it is not shown.
    if (!slot.changed && project_.loader) slot.content.reset();
    return;
  }
  slot.content = destination_;
  slot.changed = true;
}

void SimHost::make_current(size_t layer, int32_t number) {
  // Must come first: commit_current files the destination under the current layer and image, so
  // after the change it would land on the new one.
  commit_current();
  project_.current_layer = layer;
  project_.current_image = number;
  present_current();
}

const Project& SimHost::committed_project() {
  commit_current();
  return project_;
}

bool SimHost::undo() {
  if (!undo_snapshot_) return false;
  // Nothing is committed first, so what was drawn on the destination in the meantime is discarded.
  // The snapshot stays, and a second undo restores the same state.
  project_ = *undo_snapshot_;
  present_current();
  return true;
}

// ---- driving the plug-in ----

int32_t SimHost::open() {
  const int32_t result = plugin_.open(record_.get());
  // Only the first open moves the state, so that opening again with a panel up does not lose
  // kPanelOpen.
  if (lifecycle_ == Lifecycle::kNoRecord) lifecycle_ = Lifecycle::kOpened;
  if (record_->user_data == nullptr) violate("PI_Open left user_data null");
  return result;
}

int32_t SimHost::parameters(int32_t value) {
  if (lifecycle_ == Lifecycle::kNoRecord) violate("PI_Parameters before PI_Open");
  return plugin_.parameters(record_.get(), value);
}

int32_t SimHost::msg(uint32_t event, std::vector<int32_t> data) {
  if (lifecycle_ == Lifecycle::kNoRecord) violate("PI_Msg before PI_Open");
  // The host reports the panel's opening itself.
  if (event == 100) lifecycle_ = Lifecycle::kPanelOpen;
  // Two spare words, so that an event's data is always readable where the host promises it.
  data.resize(std::max<size_t>(data.size(), 2), 0);
  const int32_t result = plugin_.msg(record_.get(), event, panel_.handle, data.data());
  // The panel is marked closed only after the plug-in has seen the event, so this event does not
  // itself make its handle invalid while the plug-in handles it.
  if (event == 101) {
    panel_.open = false;
    lifecycle_ = Lifecycle::kPanelClosed;
  }
  return result;
}

int32_t SimHost::about() {
  if (lifecycle_ == Lifecycle::kNoRecord) violate("PI_About before PI_Open");
  return plugin_.about(record_.get());
}

void SimHost::close() { plugin_.close(record_.get()); }
int32_t SimHost::start() { return plugin_.start(record_.get(), 0, 0, 0, 0); }
int32_t SimHost::work() { return plugin_.work(record_.get()); }
void SimHost::finish() { plugin_.finish(record_.get()); }

// The preview's inner loop calls this once per pixel: it updates a summary of
// the run instead of recording each call, with a short path for the 1 x 1
// blocks that come in row order.
int32_t SimHost::handle_put_block(HostWord* block) {
  const auto* pixels = reinterpret_cast<const uint32_t*>(block[0]);
  const int32_t x = int_word(block[1]), y = int_word(block[2]);
  const int32_t width = destination_.width;
  // Only a 1 x 1 block directly right of the last one qualifies. At width 320, x 319 can follow
  // 318, but the next row's x 0 goes to put_block_slow. row_order and unit_blocks need no update
  // here, as such a block cannot make either false.
  if (in_put_run_) {
    PutBlockRun& r = *run_;
    if (block[3] == 1 && block[4] == 1 && block[5] == 0 && block[6] == 0 && pixels != nullptr && y == r.last_y &&
        x == r.last_x + 1 && x < width) {
      const uint32_t p = *pixels;
      destination_.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = p;
      r.last_x = x;
      ++r.count;
      return 0;
    }
  }
  return put_block_slow(block);
}

int32_t SimHost::put_block_slow(HostWord* block) {
  const auto* pixels = reinterpret_cast<const uint32_t*>(block[0]);
  const int32_t x = int_word(block[1]), y = int_word(block[2]);
  const int32_t width = destination_.width;
  if (!in_put_run_) {
    record_call("host_put_block");
    in_put_run_ = true;
    run_ = &calls_.back().run;
    run_->min_x = run_->max_x = x;
    run_->min_y = run_->max_y = y;
    run_->row_order = x == 0 && y == 0;
    // One before x, so that the first block meets the test below like any later one; row_order
    // then depends on whether the run starts at 0, 0.
    run_->last_x = x - 1;
    run_->last_y = y;
  }
  const int32_t w = int_word(block[3]), h = int_word(block[4]);
  PutBlockRun& r = *run_;
  // Either the next pixel of the same row or, after the last column, the start of the next: at
  // width 320, (319, 4) is followed by (0, 5). One block out of order makes row_order false for
  // the rest of the run.
  const bool next_in_row = (y == r.last_y && x == r.last_x + 1 && x < width) ||
                           (y == r.last_y + 1 && x == 0 && r.last_x == width - 1);
  r.row_order = r.row_order && next_in_row;
  r.max_x = std::max(r.max_x, r.last_x);  // the short path leaves the row's end to here
  r.unit_blocks = r.unit_blocks && w == 1 && h == 1 && block[5] == 0 && block[6] == 0;
  r.last_x = x;
  r.last_y = y;
  ++r.count;
  r.min_x = std::min(r.min_x, x);
  r.max_x = std::max(r.max_x, static_cast<int32_t>(x + w - 1));
  r.min_y = std::min(r.min_y, y);
  r.max_y = std::max(r.max_y, static_cast<int32_t>(y + h - 1));
  if (pixels == nullptr) {
    violate("host_put_block without pixels");
    return 0;
  }
  // A zero width or height passes and writes nothing. A refused block is skipped whole, not
  // clipped; it still counts in the run, and the plug-in still gets 0.
  if (x < 0 || y < 0 || w < 0 || h < 0 || static_cast<int64_t>(x) + w > width ||
      static_cast<int64_t>(y) + h > destination_.height) {
    violate("host_put_block outside the destination image");
    return 0;
  }
  uint32_t* row = destination_.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) + x;
  for (int32_t j = 0; j < h; ++j, row += width, pixels += w) {
    for (int32_t i = 0; i < w; ++i) row[i] = pixels[i];
  }
  return 0;
}

// ---- the call-back ----

int32_t ML_CDECL SimHost::dispatch(HostRecord* host, int32_t opcode, HostWord* block) {
  SimHost* self = host_of(host);
  // Put-block is tested first as it comes once per pixel. A byte copy of the record still leads
  // back to this host through host_of, but its address differs and it is refused.
  if (opcode == kOpPutBlock && host == self->record_.get()) return self->handle_put_block(block);
  if (host != self->record_.get()) {
    self->violate("host_call with a record other than the one this host owns");
    return 0;
  }
  return self->handle(opcode, block);
}

// Each opening takes a new number from next_handle_, so the handle of an earlier panel does not
// match either.
bool SimHost::check_requester(HostWord handle) {
  if (!panel_.open || handle != panel_.handle) {
    violate("panel operation with a requester handle that is not the open panel's");
    return false;
  }
  return true;
}

int32_t SimHost::handle(int32_t opcode, HostWord* block) {
  if (opcode == kOpRequester) return handle_requester(block);
  switch (opcode) {
    case kOpMessage: {
      Call& c = record_call("host_message");
      c.texts = {copy_text(block[0])};
      c.result = 1;
      return 1;
    }
    case kOpAskChoice: {
      Call& c = record_call("host_ask_choice");
      c.texts = {copy_text(block[0]), copy_text(block[1]), copy_text(block[2])};
      c.result = 0;
      if (!answers_.choices.empty()) {
        // Only a scripted 1 gives 1; a scripted 2 or anything else gives 0, the same as an empty
        // queue.
        c.result = answers_.choices.front() == 1 ? 1 : 0;
        answers_.choices.pop_front();
      }
      return c.result;
    }
    case kOpAskNumber: {
      Call& c = record_call("host_ask_number");
      auto* value = reinterpret_cast<int32_t*>(block[1]);
      c.texts = {copy_text(block[0])};
      if (value == nullptr) {
        violate("host_ask_number without an integer to answer in");
        return 0;
      }
      c.args = {*value, int_word(block[2]), int_word(block[3])};
      if (!answers_.numbers.empty()) {
        if (answers_.numbers.front()) *value = *answers_.numbers.front();
        answers_.numbers.pop_front();
      }
      c.answer = std::to_string(*value);
      c.result = 1;
      return 1;
    }
    case kOpUpdateRect: {
      Call& c = record_call("host_update_rect");
      c.args = {int_word(block[0]), int_word(block[1]), int_word(block[2]), int_word(block[3])};
      return 0;
    }
    case kOpCommand: {
      const std::string command = copy_text(block[0]);
      char* buffer = reinterpret_cast<char*>(block[1]);
      // The entry is found again by index, since the reference c would not survive a call logged
      // while the command runs.
      const size_t index = calls_.size();
      Call& c = record_call("host_command");
      c.texts = {command};
      c.args = {buffer != nullptr ? 1 : 0};  // whether an answer was asked for
      std::string answer = run_command(command);
      // Leaves room for the NUL: an answer of 8000 bytes is cut to 7999, and the copy then writes
      // 8000. The plug-in's buffer must hold that many.
      if (answer.size() >= kMaxAnswerBytes) answer.resize(kMaxAnswerBytes - 1);
      if (buffer != nullptr) std::memcpy(buffer, answer.c_str(), answer.size() + 1);
      calls_[index].answer = buffer != nullptr ? answer : std::string();
      return 0;
    }
    case kOpOpenRequester: {
      Call& c = record_call("host_open_requester");
      c.args = {int_word(block[0]), int_word(block[1]), int_word(block[2]), int_word(block[3]), int_word(block[4])};
      c.texts = {copy_text(block[5])};
      if (panel_.open) violate("host_open_requester while the panel is open");
      // Starts from an empty panel even after the violation above, so controls and drawings of the
      // one before are gone. lifecycle_ is not touched; event 100 in msg sets it.
      panel_ = Panel{};
      panel_.open = true;
      panel_.handle = next_handle_++;
      panel_.width = int_word(block[0]);
      panel_.height = int_word(block[1]);
      panel_.x = int_word(block[2]);
      panel_.y = int_word(block[3]);
      panel_.flags = int_word(block[4]);
      panel_.title = c.texts[0];
      return 1;
    }
    case kOpCloseRequester: {
      record_call("host_close_requester");
      if (check_requester(block[0])) {
        // Only the flag changes: controls, help and drawings stay readable until the next opening.
        panel_.open = false;
        lifecycle_ = Lifecycle::kPanelClosed;
      }
      return 0;
    }
    case kOpReqPutImage: {
      Call& c = record_call("req_put_image");
      const int32_t x = int_word(block[1]), y = int_word(block[2]);
      const int32_t w = int_word(block[3]), h = int_word(block[4]);
      c.args = {x, y, w, h, int_word(block[5])};
      if (!check_requester(block[6])) return 0;
      const auto* pixels = reinterpret_cast<const uint32_t*>(block[0]);
      if (pixels == nullptr || w <= 0 || h <= 0 || w > 4096 || h > 4096) {
        violate("req_put_image with no pixels or an impossible size");
        return 0;
      }
      PanelDrawing d;
      d.kind = PanelDrawing::kImage;
      d.x = x;
      d.y = y;
      d.width = w;
      d.height = h;
      d.pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h));
      c.args.push_back(static_cast<int64_t>(checksum(d.pixels.data(), d.pixels.size()) & 0x7FFFFFFF));
      auto covered = [&](const PanelDrawing& old) {
        return inside(old, x, y, x + w - 1, y + h - 1);
      };
      // Done before push_back, or the new picture would count as covered by itself. For one of 10
      // x 10 at 0, 0, a two-character print at 1, 4 reaches 9, 9 and goes; at 2, 4 it reaches x 10
      // and stays.
      std::erase_if(panel_.drawn, covered);
      panel_.drawn.push_back(std::move(d));
      return 0;
    }
    case kOpWriteSetting: {
      Call& c = record_call("host_write_setting");
      c.texts = {copy_text(block[0]), copy_text(block[1]), copy_text(block[2])};
      c.args = {int_word(block[3]), int_word(block[4])};
      settings_[c.texts[0]][c.texts[1]] = c.texts[2];
      c.result = 1;
      return 1;
    }
    case kOpReadSetting: {
      Call& c = record_call("host_read_setting");
      const std::string section = copy_text(block[0]);
      const std::string key = copy_text(block[1]);
      char* buffer = reinterpret_cast<char*>(block[2]);
      const int32_t max_length = int_word(block[4]);
      c.texts = {section, key, copy_text(block[3])};
      c.args = {max_length};
      if (buffer == nullptr || max_length < 0) {
        violate("host_read_setting without a buffer to answer in");
        return 0;
      }
      std::string value = c.texts[2];
      auto s = settings_.find(section);
      if (s != settings_.end()) {
        auto k = s->second.find(key);
        if (k != s->second.end()) value = k->second;
      }
      // max_length leaves out the NUL: with 3, "12345" becomes "123" and four bytes are written,
      // so the buffer needs max_length + 1 bytes.
      if (value.size() > static_cast<size_t>(max_length)) value.resize(static_cast<size_t>(max_length));
      std::memcpy(buffer, value.c_str(), value.size() + 1);
      c.answer = value;
      c.result = 1;
      return 1;
    }
    default: {
      record_call("unknown").args = {opcode};
      violate("unknown opcode " + std::to_string(opcode));
      return 0;
    }
  }
}

int32_t SimHost::handle_requester(HostWord* block) {
  const int32_t sub = int_word(block[0]);
  switch (sub) {
    case kSubAddControl: {
      Call& c = record_call("req_add_control");
      Control control{int_word(block[2]), int_word(block[3]), int_word(block[4]), int_word(block[5]),
                      int_word(block[6]), int_word(block[7]), int_word(block[8])};
      c.args = {control.x, control.y, control.width, control.height, control.id, control.kind, control.word8};
      if (check_requester(block[1])) panel_.controls.push_back(control);
      return 1;
    }
    case kSubSetHelp: {
      Call& c = record_call("req_set_help");
      c.args = {int_word(block[2])};
      c.texts = {copy_text(block[3])};
      if (!check_requester(block[1])) return 0;
      const bool known = std::any_of(panel_.controls.begin(), panel_.controls.end(),
                                     [&](const Control& k) { return k.id == c.args[0]; });
      // Controls must be added before their help. An unknown id is noted, but the text is still
      // attached.
      if (!known) violate("req_set_help for a control that does not exist");
      panel_.help.emplace_back(int_word(block[2]), c.texts[0]);
      return 1;
    }
    case kSubPrint: {
      Call& c = record_call("req_print");
      c.texts = {copy_text(block[2])};
      c.args = {int_word(block[3]), int_word(block[4]), int_word(block[5]), int_word(block[6]), int_word(block[7])};
      if (!check_requester(block[1])) return 0;
      PanelDrawing d;
      d.kind = PanelDrawing::kPrint;
      d.x = int_word(block[3]);
      d.y = int_word(block[4]);
      d.text = c.texts[0];
      panel_.drawn.push_back(std::move(d));
      return 1;
    }
    case kSubDrawLine: {
      Call& c = record_call("req_draw_line");
      // Words 2 to 13 are all logged; the drawing keeps only the end points from 2 to 5 and the
      // colour from 9.
      for (int i = 2; i <= 13; ++i) c.args.push_back(int_word(block[i]));
      if (!check_requester(block[1])) return 0;
      PanelDrawing d;
      d.kind = PanelDrawing::kLine;
      d.fx1 = int_word(block[2]);
      d.fy1 = int_word(block[3]);
      d.fx2 = int_word(block[4]);
      d.fy2 = int_word(block[5]);
      d.colour = static_cast<uint32_t>(int_word(block[9]));
      panel_.drawn.push_back(std::move(d));
      return 1;
    }
    default:
      record_call("unknown").args = {kOpRequester, sub};
      violate("unknown panel sub-operation " + std::to_string(sub));
      return 0;
  }
}

}  // namespace hostsim
