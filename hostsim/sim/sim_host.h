// A substitute host: owns a HostRecord and answers the plug-in's host calls as
// the real host would. It is put together from units with one job each: the
// call record (call_recorder.h), the project and its commits
// (project_stage.h), the panel (panel_model.h), the command language
// (commands.h), the user's scripted answers (scripted_answers.h) and the
// settings store; this class owns them, keeps the lifecycle and routes each
// call to the unit it concerns.
//
// Standard library only, so that it builds for every target the plug-in does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host_record.h"
#include "hostsim/base/image.h"
#include "hostsim/sim/answer_source.h"
#include "hostsim/sim/call_recorder.h"
#include "hostsim/sim/panel_model.h"
#include "hostsim/sim/plugin_api.h"
#include "hostsim/sim/project.h"
#include "hostsim/sim/project_stage.h"
#include "hostsim/sim/scripted_answers.h"
#include "hostsim/sim/settings_store.h"

namespace hostsim {

enum class Lifecycle { kNoRecord, kOpened, kPanelOpen, kPanelClosed };

struct HostOptions {
  ChannelOrder channel_position;
  bool strict = true;           // a violation makes the driver stop
  bool strict_answers = false;  // so does a warning: a default taken, an answer refused or left unused
  // What a driver that only checks (a fuzzer) may do without: the record of
  // the calls (a count is kept, and violations still carry their call's
  // index), and the pixels and checksums of the pictures put on the panel.
  bool record_calls = true;
  bool record_pictures = true;
};

class SimHost {
 public:
  explicit SimHost(Project project, HostOptions options = {});
  ~SimHost();
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  HostRecord& record() { return *record_; }
  const std::vector<Call>& calls() const { return log_.calls(); }
  // How many calls the plug-in has made since the record was last emptied.
  size_t call_count() const { return log_.count(); }
  void clear_calls() { log_.clear_calls(); }
  const std::vector<Violation>& violations() const { return log_.violations(); }
  // What the host did for the user that the user may not have meant, in order.
  const std::vector<std::string>& warnings() const { return log_.warnings(); }
  // The range the user last gave the plug-in's range questions.
  const RangeAnswer& answered_range() const { return ranges_.last(); }
  Lifecycle lifecycle() const { return lifecycle_; }
  Panel& panel() { return panel_; }
  const Panel& panel() const { return panel_; }
  ScriptedAnswers& answers() { return answers_; }
  SettingsStore& settings() { return settings_; }
  const SettingsStore& settings() const { return settings_; }
  const std::vector<SavedImage>& saved() const { return stage_.saved(); }
  const Project& project() const { return stage_.project(); }
  const HostOptions& options() const { return options_; }

  // The images the record presents now.
  const Image& source() const { return stage_.source(); }
  uint64_t source_serial() const { return stage_.source_serial(); }
  const Image& destination() const { return stage_.destination(); }

  // The project as it stands now: the current image's live destination is
  // taken in as its content.
  const Project& committed_project() { return stage_.committed_project(); }

  // Called with each saved image's name and pixels, e.g. to write a file;
  // saved() then keeps the names without the pixels.
  void set_on_save(std::function<void(const std::string& file_name, const Image& pixels)> writer) {
    stage_.on_save = std::move(writer);
  }
  // Called when an image of the project takes in what its destination held.
  void set_on_change(std::function<void(const Layer&, int32_t)> seen) { stage_.on_change = std::move(seen); }

  // A viewer told when the plug-in announces a change of the destination
  // (host_update_rect), before the call is recorded, so that it may paint
  // what was announced at once; and told to settle, to be done reading the
  // destination, before the host's next call, which may change or move it.
  struct Announcements {
    std::function<void()> made, settle;
  };
  void set_announcements(Announcements hooks) { announcements_ = std::move(hooks); }
  // The plug-in's calls so far, but those the put-block short path takes,
  // which only follow a call counted: while the count stays, no call of the
  // plug-in's has reached the host.
  uint64_t host_calls() const { return host_calls_; }

  // Restores the project to the last "TV_UPDATEUNDO" point; false without one.
  bool undo() { return stage_.undo(); }
  bool undoable() const { return stage_.undoable(); }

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
  void counted_call();
  int32_t returned(int32_t result);
  [[gnu::noinline]] int32_t put_block_slow(HostWord* block);
  [[gnu::noinline]] int32_t foreign_record();
  int32_t update_rect(HostWord* block);
  int32_t ask_number(HostWord* block);
  int32_t handle_setting(int32_t opcode, HostWord* block);

  std::unique_ptr<HostRecord> record_;
  HostOptions options_;
  ProjectStage stage_;
  CallRecorder log_;
  Panel panel_;
  ScriptedAnswers answers_;
  SettingsStore settings_;
  PluginEntryPoints plugin_;
  Lifecycle lifecycle_ = Lifecycle::kNoRecord;
  RangeAnswers ranges_;
  Announcements announcements_;
  bool settle_due_ = false;  // an announcement's viewer may still read the destination
  uint64_t host_calls_ = 0;
};

}  // namespace hostsim
