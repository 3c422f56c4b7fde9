// A substitute host: owns a HostRecord and the images it presents, answers the
// plug-in's host calls as the real host would, records every call in order,
// and checks what the plug-in does against the interface as it goes.
//
// Standard library only, so that it builds for every target the plug-in does.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host_record.h"
#include "hostsim/call_log.h"
#include "hostsim/image.h"
#include "hostsim/plugin_api.h"
#include "hostsim/project.h"

namespace hostsim {

struct Control {
  int32_t x, y, width, height, id, kind, word8;
};

// One thing drawn on the panel, in the order it was drawn.
struct PanelDrawing {
  enum Kind { kImage, kPrint, kLine } kind = kImage;
  int32_t x = 0, y = 0, width = 0, height = 0;  // image rectangle, or print position
  std::vector<uint32_t> pixels;                 // image: host pixels, copied
  std::string text;                             // print
  int32_t fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0;   // line, 16.16 fixed point
  uint32_t colour = 0;                          // line
};

struct Panel {
  bool open = false;
  RequesterHandle handle = 0;
  int32_t width = 0, height = 0, x = 0, y = 0, flags = 0;
  std::string title;
  std::vector<Control> controls;
  std::vector<std::pair<int32_t, std::string>> help;  // control id and text, as attached
  std::vector<PanelDrawing> drawn;  // what still shows: drawings covered by a later picture are dropped
};

enum class Lifecycle { kNoRecord, kOpened, kPanelOpen, kPanelClosed };

struct Violation {
  std::string what;
  size_t call_index;  // position in the call record where it happened
};

// What the user answers, in order; an empty queue answers as a user who
// closes the requester: the second button, the number left as proposed, and
// "Cancel" at the file requester.
struct ScriptedAnswers {
  std::deque<int32_t> choices;
  std::deque<std::optional<int32_t>> numbers;  // nullopt: leave the proposal
  std::deque<std::string> files;
  // Answers that stand in for the project's own, by command name in small letters.
  std::map<std::string, std::deque<std::string>> commands;
};

struct SavedImage {
  std::string file_name;  // as the command named it
  Image pixels;           // the destination image when it was saved
};

struct HostOptions {
  int8_t channel_position[4] = {0, 1, 2, 3};
  bool strict = true;  // a violation makes the driver stop
};

class SimHost {
 public:
  explicit SimHost(Project project, HostOptions options = {});
  ~SimHost();
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  HostRecord& record() { return *record_; }
  const std::vector<Call>& calls() const {
    close_put_run();
    return calls_;
  }
  void clear_calls() {
    in_put_run_ = false;
    calls_.clear();
  }
  const std::vector<Violation>& violations() const { return violations_; }
  Lifecycle lifecycle() const { return lifecycle_; }
  Panel& panel() { return panel_; }
  ScriptedAnswers& answers() { return answers_; }
  std::map<std::string, std::map<std::string, std::string>>& settings() { return settings_; }
  const std::vector<SavedImage>& saved() const { return saved_; }
  const Project& project() const { return project_; }
  const HostOptions& options() const { return options_; }

  // The images the record presents now.
  const Image& source() const { return source_; }
  const Image& destination() const { return destination_; }
  Image& mutable_source() { return source_; }

  // The project as it stands now: the current image's live destination is
  // taken in as its content.
  const Project& committed_project();

  // Called with each saved image, e.g. to write a file; saved() then keeps
  // the names without the pixels.
  std::function<void(const SavedImage&)> on_save;

  // Restores the project to the last "TV_UPDATEUNDO" snapshot; false without one.
  bool undo();

  // Driving the plug-in. Each records a lifecycle violation when out of order.
  void attach(const PluginEntryPoints& plugin) { plugin_ = plugin; }
  int32_t open();
  int32_t parameters(int32_t value);
  int32_t msg(uint32_t event, std::vector<int32_t> data = {});
  int32_t about();
  void close();
  int32_t start();
  int32_t work();
  void finish();

  // The host's call-back, as stored in the record.
  static int32_t ML_CDECL dispatch(HostRecord* host, int32_t opcode, HostWord* block);

 private:
  int32_t handle(int32_t opcode, HostWord* block);
  int32_t handle_requester(HostWord* block);
  int32_t handle_put_block(HostWord* block);
  [[gnu::noinline]] int32_t put_block_slow(HostWord* block);
  std::string run_command(const std::string& command);
  void violate(std::string what);
  void close_put_run() const;
  Call& record_call(std::string op);
  bool check_requester(HostWord handle);

  void present_current();
  void commit_current();
  Image& content(Layer& layer, int32_t number);
  void make_current(size_t layer, int32_t number);

  std::unique_ptr<HostRecord> record_;
  PixelBlock source_block_{};
  PixelBlock destination_block_{};
  Image source_;
  Image destination_;
  Project project_;
  std::optional<Project> undo_snapshot_;
  HostOptions options_;
  PluginEntryPoints plugin_;
  Lifecycle lifecycle_ = Lifecycle::kNoRecord;
  Panel panel_;
  RequesterHandle next_handle_ = 0x4C30;
  ScriptedAnswers answers_;
  std::map<std::string, std::map<std::string, std::string>> settings_;
  std::vector<SavedImage> saved_;
  std::vector<Call> calls_;
  std::vector<Violation> violations_;
  mutable bool in_put_run_ = false;  // the last call recorded is a put-block run still growing
  PutBlockRun* run_ = nullptr;       // that run, while in_put_run_
};

// Answers never exceed this, NUL included.
constexpr size_t kMaxAnswerBytes = 8000;

}  // namespace hostsim
