#include "hostsim/sim/sim_host.h"

#include <algorithm>
#include <cstring>

#include "host/host_text.h"
#include "host/opcodes.h"
#include "host/panel_interface.h"
#include "hostsim/sim/answer_source.h"
#include "hostsim/sim/block_words.h"
#include "hostsim/sim/commands.h"

namespace hostsim {

namespace {

// The host keeps its own object in the record's first reserved area.
SimHost* host_of(HostRecord* record) {
  SimHost* host;
  std::memcpy(&host, record->host_reserved0, sizeof host);
  return host;
}

// A record with the host's version, its call-back and, in its reserved
// area, the host object that answers.
std::unique_ptr<HostRecord> new_record(SimHost* self, const ChannelOrder& channel_position) {
  auto record = std::make_unique<HostRecord>();
  std::memset(record.get(), 0, sizeof(HostRecord));
  record->host_version_major = 11;
  record->host_version_minor = 5;
  std::memcpy(record->host_reserved0, &self, sizeof self);
  record->host_call = &SimHost::dispatch;
  std::memcpy(record->channel_position, channel_position.position.data(), 4);
  return record;
}

}  // namespace

SimHost::SimHost(Project project, HostOptions options)
    : record_(new_record(this, options.channel_position)),
      options_(options),
      stage_(std::move(project), *record_, options.channel_position),
      log_(stage_.destination(), options.record_calls) {
  panel_.keep_pictures = options.record_pictures;
}

SimHost::~SimHost() = default;

// ---- driving the plug-in ----

int32_t SimHost::open() {
  const int32_t result = returned(plugin_.open(record_.get()));
  if (lifecycle_ == Lifecycle::kNoRecord) lifecycle_ = Lifecycle::kOpened;
  if (record_->user_data == nullptr) log_.violate(ViolationKind::kRecord, "PI_Open left user_data null");
  return result;
}

int32_t SimHost::parameters(int32_t value) {
  if (lifecycle_ == Lifecycle::kNoRecord) log_.violate(ViolationKind::kOrder, "PI_Parameters before PI_Open");
  return returned(plugin_.parameters(record_.get(), value));
}

int32_t SimHost::msg(uint32_t event, std::vector<int32_t> data) {
  if (lifecycle_ == Lifecycle::kNoRecord) log_.violate(ViolationKind::kOrder, "PI_Msg before PI_Open");
  // The host reports the panel's opening itself.
  if (event == EVT_PANEL_OPENED) lifecycle_ = Lifecycle::kPanelOpen;
  // Two spare words, so that an event's data is always readable where the host promises it.
  data.resize(std::max<size_t>(data.size(), 2), 0);
  const int32_t result = returned(plugin_.msg(record_.get(), event, panel_.handle, data.data()));
  if (event == EVT_PANEL_CLOSED) {
    panel_.open = false;
    lifecycle_ = Lifecycle::kPanelClosed;
  }
  return result;
}

int32_t SimHost::about() {
  if (lifecycle_ == Lifecycle::kNoRecord) log_.violate(ViolationKind::kOrder, "PI_About before PI_Open");
  return returned(plugin_.about(record_.get()));
}

void SimHost::close() {
  plugin_.close(record_.get());
  returned(0);
}
int32_t SimHost::start() { return returned(plugin_.start(record_.get(), 0, 0, 0, 0)); }
int32_t SimHost::work() { return returned(plugin_.work(record_.get())); }
void SimHost::finish() {
  plugin_.finish(record_.get());
  returned(0);
}

// Once the plug-in has returned, the host may move the destination (undo,
// another image): the put-block short path ends with each entry point, and
// the next block finds its row again.
int32_t SimHost::returned(int32_t result) {
  log_.settle_row();
  return result;
}

// ---- the call-back ----

int32_t ML_CDECL SimHost::dispatch(HostRecord* host, int32_t opcode, HostWord* block) {
  SimHost* self = host_of(host);
  // The rare branches marked so: the compiler lays the per-pixel path out straight.
  if (host != self->record_.get()) [[unlikely]]
    return self->foreign_record();
  if (opcode != kOpPutBlock) [[unlikely]]
    return self->handle(opcode, block);
  // The preview's inner loop comes here once per pixel, with 1 x 1 blocks in
  // row order: while the run follows its row, the pixel is stored and
  // nothing else is done (call_recorder.h, RowCursor).
  RowCursor& c = self->log_.row_cursor();
  const int32_t x = int_word(block[1]);
  if (x == c.next_x && static_cast<uint32_t>(x) < static_cast<uint32_t>(c.width) && int_word(block[2]) == c.y &&
      block[3] == 1 && block[4] == 1 && block[5] == 0 && block[6] == 0 && block[0] != 0) [[likely]] {
    c.row[x] = *reinterpret_cast<const uint32_t*>(block[0]);
    c.next_x = x + 1;
    return 0;
  }
  return self->put_block_slow(block);
}

int32_t SimHost::foreign_record() {
  log_.violate(ViolationKind::kRecord, "host_call with a record other than the one this host owns");
  return 0;
}

// Every call but the put-block short path comes here first.
void SimHost::counted_call() {
  ++host_calls_;
  if (!settle_due_) return;
  settle_due_ = false;
  announcements_.settle();
}

int32_t SimHost::put_block_slow(HostWord* block) {
  counted_call();
  const auto* pixels = reinterpret_cast<const uint32_t*>(block[0]);
  const int32_t x = int_word(block[1]), y = int_word(block[2]);
  Image& destination = stage_.destination();
  const int32_t width = destination.width;
  PutBlockRun* open = log_.open_run();
  PutBlockRun& r = open != nullptr ? *open : log_.start_run(x, y);
  const int32_t w = int_word(block[3]), h = int_word(block[4]);
  const bool next_in_row =
      (y == r.last_y && x == r.last_x + 1 && x < width) || (y == r.last_y + 1 && x == 0 && r.last_x == width - 1);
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
    log_.violate(ViolationKind::kBlock, "host_put_block without pixels");
    return 0;
  }
  if (x < 0 || y < 0 || w < 0 || h < 0 || static_cast<int64_t>(x) + w > width ||
      static_cast<int64_t>(y) + h > destination.height) {
    log_.violate(ViolationKind::kBlock, "host_put_block outside the destination image");
    return 0;
  }
  uint32_t* const first_row = destination.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
  uint32_t* row = first_row + x;
  for (int32_t j = 0; j < h; ++j, row += width, pixels += w) {
    for (int32_t i = 0; i < w; ++i) row[i] = pixels[i];
  }
  // The short path takes the next block when it is the pixel to the right
  // (a block of no rows may sit just below the image).
  if (y < destination.height) log_.row_cursor() = RowCursor{first_row, y, x + 1, width};
  return 0;
}

int32_t SimHost::handle(int32_t opcode, HostWord* block) {
  counted_call();
  if (is_panel_opcode(opcode)) {
    const bool was_open = panel_.open;
    const int32_t result = panel_call(panel_, opcode, block, log_);
    if (opcode == kOpCloseRequester && was_open && !panel_.open) lifecycle_ = Lifecycle::kPanelClosed;
    return result;
  }
  switch (opcode) {
    case kOpMessage: {
      Call& c = log_.record("host_message");
      c.texts = {copy_text(block[0])};
      c.result = 1;
      if (answers_.show_message) answers_.show_message(c.texts[0]);
      return 1;
    }
    case kOpAskChoice: {
      Call& c = log_.record("host_ask_choice");
      c.texts = {copy_text(block[0]), copy_text(block[1]), copy_text(block[2])};
      Question q;
      q.kind = Question::kChoice;
      q.text = c.texts[0];
      q.first = c.texts[1];
      q.second = c.texts[2];
      c.result = answer_choice(answers_, q, log_);
      return c.result;
    }
    case kOpAskNumber: return ask_number(block);
    case kOpUpdateRect: return update_rect(block);
    case kOpCommand: {
      const std::string command = copy_text(block[0]);
      char* buffer = reinterpret_cast<char*>(block[1]);
      Call& c = log_.record("host_command");
      c.texts = {command};
      c.args = {buffer != nullptr ? 1 : 0};  // whether an answer was asked for
      // A command records violations, never calls, so c stays where it is.
      std::string answer = run_command(command, stage_, answers_, log_);
      if (answer.size() >= kMaxAnswerBytes) answer.resize(kMaxAnswerBytes - 1);
      if (buffer != nullptr) std::memcpy(buffer, answer.c_str(), answer.size() + 1);
      c.answer = buffer != nullptr ? answer : std::string();
      return 0;
    }
    case kOpWriteSetting:
    case kOpReadSetting: return handle_setting(opcode, block);
    default: {
      log_.record("unknown").args = {opcode};
      log_.violate(ViolationKind::kOpcode, "unknown opcode " + std::to_string(opcode));
      return 0;
    }
  }
}

int32_t SimHost::update_rect(HostWord* block) {
  // Told first: the viewer reads the destination while the run's checksum
  // is taken as the call is recorded.
  if (announcements_.made) {
    announcements_.made();
    settle_due_ = static_cast<bool>(announcements_.settle);
  }
  Call& c = log_.record("host_update_rect");
  c.args = {int_word(block[0]), int_word(block[1]), int_word(block[2]), int_word(block[3])};
  return 0;
}

int32_t SimHost::ask_number(HostWord* block) {
  Call& c = log_.record("host_ask_number");
  auto* value = reinterpret_cast<int32_t*>(block[1]);
  c.texts = {copy_text(block[0])};
  if (value == nullptr) {
    log_.violate(ViolationKind::kBlock, "host_ask_number without an integer to answer in");
    return 0;
  }
  c.args = {*value, int_word(block[2]), int_word(block[3])};
  Question q;
  q.kind = Question::kNumber;
  q.text = c.texts[0];
  q.proposed = *value;
  q.minimum = int_word(block[2]);
  q.maximum = int_word(block[3]);
  // The host writes the answer straight into the plug-in's integer.
  *value = answer_number(answers_, q, log_);
  ranges_.answered(q.minimum, q.maximum, *value);
  c.answer = std::to_string(*value);
  c.result = 1;
  return 1;
}

int32_t SimHost::handle_setting(int32_t opcode, HostWord* block) {
  if (opcode == kOpWriteSetting) {
    Call& c = log_.record("host_write_setting");
    c.texts = {copy_text(block[0]), copy_text(block[1]), copy_text(block[2])};
    c.args = {int_word(block[3]), int_word(block[4])};
    settings_[c.texts[0]][c.texts[1]] = c.texts[2];
    c.result = 1;
    return 1;
  }
  Call& c = log_.record("host_read_setting");
  const std::string section = copy_text(block[0]);
  const std::string key = copy_text(block[1]);
  char* buffer = reinterpret_cast<char*>(block[2]);
  const int32_t max_length = int_word(block[4]);
  c.texts = {section, key, copy_text(block[3])};
  c.args = {max_length};
  if (buffer == nullptr || max_length < 0) {
    log_.violate(ViolationKind::kBlock, "host_read_setting without a buffer to answer in");
    return 0;
  }
  // Straight from the store into the plug-in's buffer: values run to 8191 bytes.
  const std::string* value = &c.texts[2];
  if (auto sec = settings_.find(section); sec != settings_.end())
    if (auto k = sec->second.find(key); k != sec->second.end()) value = &k->second;
  const size_t length = std::min(value->size(), static_cast<size_t>(max_length));
  std::memcpy(buffer, value->data(), length);
  buffer[length] = '\0';
  if (options_.record_calls) c.answer.assign(*value, 0, length);
  c.result = 1;
  return 1;
}

}  // namespace hostsim
