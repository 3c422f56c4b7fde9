#include "hostsim/engine/host_run.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "hostsim/base/cores.h"
#include "hostsim/base/run_lock.h"
#include "hostsim/engine/report_watch.h"
#include "hostsim/engine/run_resources.h"
#include "hostsim/engine/stop_request.h"
#include "hostsim/files/file_io.h"
#include "hostsim/files/saved_files.h"
#include "hostsim/files/viewer_picture.h"

namespace fs = std::filesystem;

namespace hostsim {

namespace {

// What a run did, for the line that ends it.
struct RunTally {
  size_t saved = 0, written = 0, snapshots = 0, warnings = 0, violations = 0, unread = 0, dropped = 0;

  std::string summary(const std::string& saved_root, double seconds) const {
    auto count = [](size_t n, const char* one, const char* many) {
      return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", seconds);
    return count(saved, "file saved", "files saved") + (saved > 0 ? " in " + saved_root : std::string()) + ", " +
           count(written, "image written into a layer", "images written into layers") + ", " +
           count(snapshots, "snapshot", "snapshots") + ", " + count(warnings, "warning", "warnings") + ", " +
           count(violations, "violation", "violations") +
           (unread > 0 ? ", " + count(unread, "frame unread", "frames unread") : std::string()) +
           (dropped > 0 ? ", " + count(dropped, "frame dropped on the stop", "frames dropped on the stop")
                        : std::string()) +
           ", " + time + " on " + cores_text(cores_in_use());
  }
};

// "saving 3/10": the count within the range the user last gave the plug-in's
// range questions, which it saves or writes in that order.
struct RangeCount {
  uint64_t range = UINT64_MAX;
  int64_t done = 0, total = 0;

  // Taken on the host's thread, before the frame it counts is handed on.
  void begin(const RangeAnswer& answered) {
    if (answered.id == range) return;
    range = answered.id;
    done = 0;
    total = answered.frames();
  }
};

// The file name a "TV_SaveImage" name ends in, without its folders.
std::string file_name_of(const std::string& name) { return name.substr(name.find_last_of("\\/") + 1); }

int status_of(SessionFailure::Kind kind) {
  switch (kind) {
    case SessionFailure::kStep: return kExitSession;
    case SessionFailure::kViolation: return kExitViolation;
    case SessionFailure::kWrite: return kExitWrite;
    case SessionFailure::kRead: return kExitUsage;
    case SessionFailure::kStopped: return kExitStopped;
    case SessionFailure::kNone: break;
  }
  return kExitSuccess;
}

}  // namespace

struct HostRun::State {
  RunConfig config;
  const ImageStore& images;
  SettingsFormat settings_format;
  std::string session_name;
  Reporter& reporter;
  RunResources resources;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  RunTally tally;
  std::string saved_root;
  RangeCount saving, writing;
  // Saves finish on the writers' threads, in the order they were handed
  // over: their counts, progress and errors are kept under this.
  RunMutex saving_mutex;
  Problem write_error;     // the first failed save of the step running
  size_t unread_told = 0;  // the images of resources.unread the steps have failed on
  SessionHooks hooks;
  std::unique_ptr<SessionRunner> runner;
  // The transcript: the calls and violations of the host's record written so far.
  size_t calls_written = 0, violations_written = 0, calls_before = 0;
  int current_line = 0;
  ReportStep running;  // the step running, for the report's frames
  std::unique_ptr<ReportWatch> report;

  State(const RunConfig& c, const ImageStore& i, const SettingsFormat& s, std::string name, Reporter& r)
      : config(c), images(i), settings_format(s), session_name(std::move(name)), reporter(r) {}

  void write(const Record& record, const std::function<void(const Record&)>& told) const {
    if (resources.transcript) resources.transcript->write(record);
    if (told) told(record);
  }
};

HostRun::HostRun(const RunConfig& o, const ImageStore& images, const SettingsFormat& settings_format,
                 std::string session_name, Reporter& reporter)
    : state_(std::make_unique<State>(o, images, settings_format, std::move(session_name), reporter)) {
  status_ = open_run_resources(o, images, settings_format, reporter, state_->resources);
  if (status_ == kExitSuccess) start(images);
}

// The host on the project, the plug-in attached, and the hooks through which
// the host's saves and writes and the session's steps reach the run.
void HostRun::start(const ImageStore& images) {
  State& s = *state_;
  RunResources& r = s.resources;
  host_ = std::make_unique<SimHost>(std::move(r.folder.project), r.options);
  host_->settings() = r.store;
  host_->answers().as_file_dialog = true;
  host_->attach(r.plugin.entry);
  s.saved_root = s.config.saved_root.empty() ? (fs::path(s.config.out) / "saved").string() : s.config.saved_root;
  if (s.config.report)
    s.report =
        std::make_unique<ReportWatch>(images, s.config.out, s.config.junit, s.config.shard, s.config.scope.choice);
  host_->set_on_save([this](const std::string& name, const Image& pixels) { save_view(name, pixels); });
  host_->set_on_change([this](const Layer& layer, int32_t number) { written(layer, number); });
  s.hooks.write_panel = [this](const std::string& file, const Image& rgba) { return write_snapshot(file, rgba); };
  s.hooks.write_view = [this](const std::string& file, const Image& view, bool checker) {
    return write_snapshot(file, viewer_picture(view, state_->resources.options.channel_position, checker));
  };
  s.hooks.failed_write = [this]() {
    if (BackgroundWriter* background = state_->images.background()) background->finish_writes();
    RunLock lock(state_->saving_mutex);
    return std::exchange(state_->write_error, Problem{});
  };
  s.hooks.failed_read = [this]() {
    State& st = *state_;
    const auto& unread = st.resources.unread;
    if (st.unread_told == unread.size()) return Problem{};
    const Problem first = unread[st.unread_told].why;
    st.unread_told = unread.size();
    return first;
  };
  s.hooks.log = [this](const Step& step, const std::string& note) { logged(step, note); };
  s.hooks.warn = [this](int line, const std::string& text) {
    State& st = *state_;
    ++st.tally.warnings;
    st.reporter.tell(Reporter::Level::kWarning, {st.session_name + ":" + std::to_string(line), text});
    st.write(warning_record(line, text), on_record);
  };
  s.runner = std::make_unique<SessionRunner>(*host_, s.hooks, s.session_name);
}

// A view the plug-in saves: named, its folder made, taken by the report from
// the image the host shows, and handed to the image store, which may write
// it in the background and tells of it in the order the views came.
void HostRun::save_view(const std::string& name, const Image& pixels) {
  State& s = *state_;
  const std::string file =
      saved_file_path(s.saved_root, s.config.saved_flat ? file_name_of(name) : name, s.config.image_mode);
  s.saving.begin(host_->answered_range());
  if (stop_requested()) {
    ++s.tally.dropped;
    return;
  }
  // An image that could not be read is no view of it: nothing is written.
  if (const Problem* why = unread_current()) {
    ++s.tally.unread;
    if (s.report) s.report->unread(*host_, why->text(), s.running);
    return;
  }
  std::error_code made;
  fs::create_directories(fs::path(file).parent_path(), made);
  if (made) return saved(file, {"", "cannot create " + fs::path(file).parent_path().string() + ": " + made.message()});
  if (s.report) s.report->frame(*host_, FrameKind::kSaved, file, pixels, s.running);
  if (BackgroundWriter* background = s.images.background()) {
    background->write_grey(file, pixels, [this, file](const Problem& problem) { saved(file, problem); });
    return;
  }
  saved(file, s.images.write_grey(file, pixels));
}

// A saved file in place, or why not: counted, shown and told, from whichever
// thread wrote it.
void HostRun::saved(const std::string& file, const Problem& problem) {
  State& s = *state_;
  RunLock lock(s.saving_mutex);
  if (!problem) {
    ++s.tally.saved;
    s.reporter.progress("saving", ++s.saving.done, s.saving.total, file);
    s.reporter.saved(file);
    return;
  }
  s.reporter.tell(Reporter::Level::kError, problem);
  if (!s.write_error) s.write_error = problem;
}

// Why the image the host shows now could not be read, or null when it was.
const Problem* HostRun::unread_current() const {
  const Project& project = host_->project();
  const int32_t id = project.layers[project.current_layer].id;
  for (const RunResources::Unread& u : state_->resources.unread)
    if (u.layer_id == id && u.number == project.current_image) return &u.why;
  return nullptr;
}

void HostRun::written(const Layer& layer, int32_t number) {
  State& s = *state_;
  ++s.tally.written;
  s.writing.begin(host_->answered_range());
  if (const Problem* why = unread_current()) {
    ++s.tally.unread;
    if (s.report) s.report->unread(*host_, why->text(), s.running);
    return;
  }
  s.reporter.progress("writing", ++s.writing.done, s.writing.total,
                      "layer " + layer.name + ", image " + std::to_string(number));
  if (s.report) s.report->frame(*host_, FrameKind::kWritten, "", host_->destination(), s.running);
}

SessionFailure HostRun::write_snapshot(const std::string& name, const Image& picture) {
  State& s = *state_;
  Problem problem;
  const std::string file = snapshot_path(s.config.out, name, problem);
  if (file.empty()) return SessionFailure{SessionFailure::kStep, problem.text()};
  std::error_code made;
  fs::create_directories(fs::path(file).parent_path(), made);
  if (made)
    return SessionFailure{SessionFailure::kWrite, "cannot create the folder of " + file + ": " + made.message()};
  if (const Problem failed = s.images.write_rgba(file, picture, ChannelOrder::rgba()))
    return SessionFailure{SessionFailure::kWrite, failed.text()};
  ++s.tally.snapshots;
  return SessionFailure{};
}

void HostRun::logged(const Step& step, const std::string& note) {
  State& s = *state_;
  s.reporter.end_progress();
  s.current_line = step.line;
  s.write(step_record(step.line, step.source, note.empty() ? note : note.substr(7)), on_record);
  write_findings(step.line);
}

HostRun::~HostRun() { host_.reset(); }

// The calls and violations since the last step into the transcript; the
// record then need not keep the calls.
void HostRun::write_findings(int line) {
  State& s = *state_;
  SimHost& host = *host_;
  const std::vector<Call>& calls = host.calls();
  for (; s.calls_written < calls.size(); ++s.calls_written)
    s.write(call_record(calls[s.calls_written], s.calls_before + s.calls_written, line), on_record);
  for (; s.violations_written < host.violations().size(); ++s.violations_written)
    s.write(violation_record(line, host.violations()[s.violations_written]), on_record);
  s.calls_before += calls.size();
  s.calls_written = 0;
  host.clear_calls();
}

SessionFailure HostRun::step(const Step& step) {
  state_->running = ReportStep{step.line, step.source, state_->calls_before};
  const SessionFailure failure = stop_requested() ? SessionFailure{} : state_->runner->run(step);
  // An undo takes the last write back: the report no longer lists it as written.
  if (!failure && step.kind == Step::kUndo && state_->report) state_->report->undone();
  if (failure || !stop_requested()) return failure;
  SessionFailure stopped{SessionFailure::kStopped, "stopped by a signal: the frames still to come were dropped"};
  stopped.problem.where = state_->session_name + ":" + std::to_string(step.line);
  return stopped;
}

std::string HostRun::image_file(size_t layer, int32_t number) const {
  // The host holds the project now; the folder keeps its files, layer by layer.
  const std::vector<std::vector<std::string>>& files = state_->resources.folder.files;
  const Project& project = host_->project();
  if (layer >= files.size() || layer >= project.layers.size()) return {};
  const int64_t index = int64_t{number} - project.layers[layer].first_image;
  if (index < 0 || index >= static_cast<int64_t>(files[layer].size())) return {};
  return files[layer][static_cast<size_t>(index)];
}

SessionFailure HostRun::closing_step(const Step& step) {
  state_->running = ReportStep{step.line, step.source, state_->calls_before};
  return state_->runner->run(step);
}

Problem HostRun::write_report(QcCounts* counts) {
  State& s = *state_;
  if (!s.report) return {};
  return s.report->write(s.config.project, s.session_name, counts);
}

// The verdict told, and made the run's failure when it flags a kind --fail-on names.
void HostRun::judge(const QcCounts& qc) {
  State& s = *state_;
  s.reporter.tell(Reporter::Level::kInfo, {"", qc_line(qc)});
  if (const std::string failing = failing_kinds(qc, s.config.fail_on); !failing.empty())
    keep(kExitFlagged, {"", "the report flagged frames for " + failing + " (--fail-on)"});
}

void HostRun::keep(int status, const Problem& problem) {
  state_->reporter.tell(Reporter::Level::kStop, problem);
  if (status_ == kExitSuccess) status_ = status;
}

void HostRun::stop_at(const SessionFailure& failure) { keep(status_of(failure.kind), failure.problem); }

int HostRun::finish() {
  State& s = *state_;
  SimHost& host = *host_;
  if (BackgroundWriter* background = s.images.background()) background->finish_background();
  if (status_ == kExitSuccess) {
    if (SessionFailure failure = s.runner->end()) keep(status_of(failure.kind), failure.problem);
  }
  s.reporter.end_progress();
  write_findings(s.current_line);
  s.tally.violations = host.violations().size();
  for (const Violation& v : host.violations()) s.reporter.violation(v, s.config.lenient);
  if (s.resources.transcript) {
    if (const Problem e = s.resources.transcript->finish()) keep(kExitWrite, {"", "the transcript: " + e.text()});
  }
  if (s.resources.keep_settings) {
    if (const Problem e = s.settings_format.save(s.config.settings, host.settings()))
      keep(kExitWrite, {"", e.text() + "; the settings file " + s.config.settings + " is as it was"});
  }
  if (s.report) {
    QcCounts qc;
    if (const Problem e = write_report(&qc)) {
      keep(kExitWrite, {"", "the matte report: " + e.text()});
    } else {
      s.reporter.tell(Reporter::Level::kInfo,
                      {"", std::string(s.config.shard ? "the report shard is in " : "the matte report is in ") +
                               s.report->main_file()});
      judge(qc);
    }
  }
  if (!s.config.save_project.empty()) {
    const Problem e = save_project_folder(host.committed_project(), s.resources.folder, s.config.save_project,
                                          s.resources.options.channel_position, s.images, s.config.image_mode);
    if (e) keep(kExitWrite, {"", "--save-project: " + e.text()});
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.started).count();
  s.reporter.finished(status_ == kExitSuccess, s.tally.summary(s.saved_root, seconds));
  return status_;
}

}  // namespace hostsim
