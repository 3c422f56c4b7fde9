#include "hostsim/engine/host_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#define ML_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define ML_ISATTY(fd) isatty(fd)
#endif

#include "hostsim/files/file_io.h"
#include "hostsim/report/matte_report.h"
#include "hostsim/engine/plugin_loader.h"
#include "hostsim/files/project_folder.h"
#include "hostsim/base/run_lock.h"
#include "hostsim/files/saved_files.h"
#include "hostsim/files/viewer_picture.h"

namespace fs = std::filesystem;

namespace hostsim {

namespace {

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "hostsim: %s\n", message.c_str());
  return status;
}

// An image mode becomes a file name's extension: letters and digits only.
bool plain_extension(const std::string& mode) {
  if (mode.empty() || mode.size() > 16) return false;
  for (const char c : mode)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// What a run did, for the line that ends it.
struct RunTally {
  size_t saved = 0, written = 0, snapshots = 0, warnings = 0, violations = 0;
  size_t calls_before = 0;  // calls already handed to the transcript and dropped

  std::string summary(const std::string& saved_root, double seconds) const {
    auto count = [](size_t n, const char* one, const char* many) {
      return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", seconds);
    return count(saved, "file saved", "files saved") + (saved > 0 ? " in " + saved_root : std::string()) + ", " +
           count(written, "image written into a layer", "images written into layers") + ", " +
           count(snapshots, "snapshot", "snapshots") + ", " + count(warnings, "warning", "warnings") + ", " +
           count(violations, "violation", "violations") + ", " + time;
  }
};

// "saving 3/10 FILE": the count within the range the user last gave the
// plug-in's number requests, which it saves or writes in that order.
class Progress {
 public:
  Progress(const SimHost& host, const char* verb) : host_(host), verb_(verb) {}

  // Takes the size of the range the user last gave, on the host's thread,
  // before the frame it counts is handed on.
  void begin() {
    const std::vector<int32_t>& asked = host_.asked_numbers();
    if (asked.size() != asked_at_) {
      asked_at_ = asked.size();
      done_ = 0;
      total_ = asked.size() >= 2 && asked[asked.size() - 2] <= asked.back()
                   ? static_cast<int64_t>(asked.back()) - asked[asked.size() - 2] + 1
                   : 0;
    }
  }

  void report(const std::string& what, bool terminal) {
    ++done_;
    const std::string count = total_ > 0 ? std::to_string(done_) + "/" + std::to_string(total_) : std::to_string(done_);
    std::fprintf(stderr, terminal ? "\rhostsim: %s %s %s\033[K" : "hostsim: %s %s %s\n", verb_, count.c_str(),
                 what.c_str());
    open_line_ = terminal;
  }
  // Ends a progress line left open on a terminal.
  void end_line(bool terminal) {
    if (terminal && open_line_) std::fprintf(stderr, "\n");
    open_line_ = false;
  }

 private:
  const SimHost& host_;
  const char* verb_;
  size_t asked_at_ = static_cast<size_t>(-1);
  int64_t done_ = 0, total_ = 0;
  bool open_line_ = false;
};

// The file name a "TV_SaveImage" name ends in, without its folders.
std::string file_name_of(const std::string& name) { return name.substr(name.find_last_of("\\/") + 1); }

int status_of(SessionFailure::Kind kind) {
  switch (kind) {
    case SessionFailure::kStep: return kExitSession;
    case SessionFailure::kViolation: return kExitViolation;
    case SessionFailure::kWrite: return kExitWrite;
    case SessionFailure::kNone: break;
  }
  return kExitSuccess;
}

}  // namespace

int check_run_config(const RunConfig& o, const ImageFormats& images) {
  int8_t positions[4];
  if (!parse_channel_order(o.channel_order, positions))
    return fail(kExitUsage,
                "the channel order '" + o.channel_order + "' is not r, g and b in some order followed by a");
  if (!plain_extension(o.image_mode) || (images.can_write && !images.can_write(o.image_mode)))
    return fail(kExitUsage, "the image mode '" + o.image_mode + "' is not a file format this hostsim can write");
  return kExitSuccess;
}

struct HostRun::State {
  RunConfig config;
  ImageFormats images;
  SettingsFormat settings_format;
  std::string session_name;
  HostOptions options;
  ProjectFolder folder;
  LoadedPlugin plugin;
  std::unique_ptr<FileLock> settings_lock;
  bool keep_settings = false;
  std::unique_ptr<TranscriptFile> transcript;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  RunTally tally;
  bool terminal = ML_ISATTY(2) != 0;
  std::string saved_root;
  std::unique_ptr<Progress> saving, writing;
  std::string write_error;  // the first failed save of the step running
  // Saves finish on the writers' threads: their counts, progress and errors
  // are kept under this.
  mutable RunMutex saving_mutex;
  // Saves written in the background, put back in the order they were handed over.
  RunMutex order_mutex;
  uint64_t next_ticket = 0, next_told = 0;
  std::map<uint64_t, std::pair<std::string, std::string>> finished;
  SessionHooks hooks;
  std::unique_ptr<SessionRunner> runner;
  size_t calls_written = 0, violations_written = 0;
  int current_line = 0;
  // The step running, and the matte report's frames.
  int running_line = 0;
  std::string running_step;
  ReportCollector report;
  int report_range = 0;
  size_t asked_seen = static_cast<size_t>(-1);

  // The range a frame saved or written now belongs to: a new one each time
  // the user has answered the range questions again.
  int range_of(const SimHost& host) {
    if (host.asked_numbers().size() != asked_seen) {
      asked_seen = host.asked_numbers().size();
      ++report_range;
    }
    return report_range;
  }

  // The last calls of the step, back to and with the one that made an image
  // current: their transcript indices and commands.
  std::vector<std::pair<size_t, std::string>> recent_commands(const SimHost& host) const {
    std::vector<std::pair<size_t, std::string>> out;
    const std::vector<Call>& calls = host.calls();
    for (size_t i = calls.size(); i-- > 0;) {
      if (calls[i].op != "host_command" || calls[i].texts.empty()) continue;
      out.emplace_back(tally.calls_before + i, calls[i].texts[0]);
      if (out.size() > 1 && calls[i].texts[0].rfind("tv_layerimage", 0) == 0) break;
    }
    std::reverse(out.begin(), out.end());
    return out;
  }

  // A frame of the report: the image as the project holds it (its source)
  // and the clips the panel shows.
  void add_to_report(SimHost& host, const std::string& kind, const Layer& layer, int32_t number,
                     const std::string& file, const Image& view) {
    if (!config.report) return;
    ReportFrame f;
    f.kind = kind;
    f.range = range_of(host);
    f.layer = layer.name;
    f.number = number;
    f.file = file.empty() ? std::string() : fs::path(file).lexically_relative(config.out).generic_string();
    f.line = running_line;
    f.step = running_step;
    f.calls = recent_commands(host);
    const Image& source = host.source();
    f.stats = stats_at_panel_clips(source, host.panel());
    if (images.thumbnail) f.thumbnail = images.thumbnail(view, options.channel_position, 160);
    report.add(std::move(f), source);
  }

  void keep(int& status, int s, const std::string& message) const {
    const int reported = fail(s, message);
    if (status == kExitSuccess) status = reported;
  }
  void write(const Record& record, const std::function<void(const Record&)>& told) const {
    if (transcript) transcript->write(record);
    if (told) told(record);
  }
};

HostRun::HostRun(const RunConfig& o, const ImageFormats& images, const SettingsFormat& settings_format,
                 std::string session_name)
    : state_(std::make_unique<State>()) {
  State& st = *state_;
  st.config = o;
  st.images = images;
  st.settings_format = settings_format;
  st.session_name = std::move(session_name);
  st.options.strict = !o.lenient;
  st.options.strict_answers = o.strict;
  if ((status_ = check_run_config(o, images)) != kExitSuccess) return;
  parse_channel_order(o.channel_order, st.options.channel_position);

  st.folder = open_project_folder(o.project, st.options.channel_position, images);
  if (!st.folder.error.empty()) {
    status_ = fail(kExitUsage, st.folder.error);
    return;
  }
  for (const std::string& note : st.folder.notes) std::fprintf(stderr, "hostsim: note: %s\n", note.c_str());

  st.plugin = load_plugin(o.plugin);
  if (!st.plugin.error.empty()) {
    status_ = fail(kExitUsage, st.plugin.error);
    return;
  }
  std::error_code ec;
  fs::create_directories(o.out, ec);
  if (ec) {
    status_ = fail(kExitWrite, "cannot create the output folder " + o.out + ": " + ec.message());
    return;
  }

  // Runs that share a settings file take turns from reading it to writing it.
  SettingsStore store;
  st.keep_settings = !o.settings.empty() && settings_format.load && settings_format.save;
  if (st.keep_settings) {
    st.settings_lock = std::make_unique<FileLock>(o.settings);
    if (!st.settings_lock->error().empty()) {
      status_ = fail(kExitWrite, st.settings_lock->error());
      return;
    }
    std::string warning;
    store = settings_format.load(o.settings, warning);
    if (!warning.empty()) std::fprintf(stderr, "hostsim: warning: %s\n", warning.c_str());
  }
  if (!o.transcript.empty()) st.transcript = std::make_unique<TranscriptFile>(o.transcript);

  host_ = std::make_unique<SimHost>(std::move(st.folder.project), st.options);
  SimHost& host = *host_;
  host.settings() = store;
  host.answers().as_file_dialog = true;
  host.attach(st.plugin.entry);
  st.saved_root = o.saved_root.empty() ? (fs::path(o.out) / "saved").string() : o.saved_root;
  st.saving = std::make_unique<Progress>(host, "saving");
  st.writing = std::make_unique<Progress>(host, "writing");
  host.set_on_save([this](const std::string& file_name, const Image& pixels) {
    State& s = *state_;
    const std::string file = s.config.saved_flat
                                 ? saved_file_path(s.saved_root, file_name_of(file_name), s.config.image_mode)
                                 : saved_file_path(s.saved_root, file_name, s.config.image_mode);
    std::error_code made;
    fs::create_directories(fs::path(file).parent_path(), made);
    if (made) return saved(file, "cannot create " + fs::path(file).parent_path().string() + ": " + made.message());
    s.saving->begin();
    // The report takes the frame now, in the order of the range, from the image the host shows.
    const Project& project = host_->project();
    s.add_to_report(*host_, "saved", project.layers[project.current_layer], project.current_image, file, pixels);
    if (s.images.write_grey_later) {
      // Encoded while the plug-in goes on; the step waits for it before it
      // ends. Results are told in the order the frames came.
      const uint64_t ticket = s.next_ticket++;
      s.images.write_grey_later(file, pixels, [this, ticket, file](const std::string& error) {
        State& order = *state_;
        RunLock lock(order.order_mutex);
        order.finished[ticket] = {file, error};
        for (auto it = order.finished.find(order.next_told); it != order.finished.end();
             it = order.finished.find(++order.next_told)) {
          saved(it->second.first, it->second.second);
          order.finished.erase(it);
        }
      });
      return;
    }
    std::string error;
    s.images.write_grey(file, pixels, error);
    saved(file, error);
  });
  host.set_on_change([this](const Layer& layer, int32_t number) {
    State& s = *state_;
    ++s.tally.written;
    s.writing->begin();
    s.writing->report("layer " + layer.name + ", image " + std::to_string(number), s.terminal);
    s.add_to_report(*host_, "written", layer, number, "", host_->destination());
  });

  auto write_snapshot = [this](const std::string& name, const Image& picture) {
    State& s = *state_;
    std::string error;
    const std::string file = snapshot_path(s.config.out, name, error);
    if (file.empty()) return SessionFailure{SessionFailure::kStep, error};
    std::error_code made;
    fs::create_directories(fs::path(file).parent_path(), made);
    if (made)
      return SessionFailure{SessionFailure::kWrite, "cannot create the folder of " + file + ": " + made.message()};
    const int8_t rgba_order[4] = {0, 1, 2, 3};
    if (!s.images.write_rgba(file, picture, rgba_order, error)) return SessionFailure{SessionFailure::kWrite, error};
    ++s.tally.snapshots;
    return SessionFailure{};
  };
  st.hooks.write_panel = [write_snapshot](const std::string& file, const Image& rgba) {
    return write_snapshot(file, rgba);
  };
  st.hooks.write_view = [this, write_snapshot](const std::string& file, const Image& view, bool checker) {
    return write_snapshot(file, viewer_picture(view, state_->options.channel_position, checker));
  };
  st.hooks.failed_write = [this]() {
    if (state_->images.finish_writes) state_->images.finish_writes();
    RunLock lock(state_->saving_mutex);
    return std::exchange(state_->write_error, std::string());
  };
  st.hooks.log = [this](const Step& step, const std::string& note) {
    State& s = *state_;
    s.saving->end_line(s.terminal);
    s.writing->end_line(s.terminal);
    s.current_line = step.line;
    s.write(step_record(step.line, step.source, note.empty() ? note : note.substr(7)), on_record);
    write_findings(step.line);
  };
  st.hooks.warn = [this](int line, const std::string& text) {
    State& s = *state_;
    ++s.tally.warnings;
    std::fprintf(stderr, "hostsim: warning: %s:%d: %s\n", s.session_name.c_str(), line, text.c_str());
    s.write(warning_record(line, text), on_record);
  };
  st.runner = std::make_unique<SessionRunner>(host, st.hooks, st.session_name);
}

// A saved file in place, or why not: counted, shown and told, from whichever
// thread wrote it.
void HostRun::saved(const std::string& file, const std::string& error) {
  State& s = *state_;
  RunLock lock(s.saving_mutex);
  if (error.empty()) {
    ++s.tally.saved;
    s.saving->report(file, s.terminal);
    if (s.config.list_saved) std::printf("%s\n", file.c_str());
    saved_files_.push_back(file);
    return;
  }
  s.saving->end_line(s.terminal);
  std::fprintf(stderr, "hostsim: error: %s\n", error.c_str());
  if (s.write_error.empty()) s.write_error = error;
}

std::vector<std::string> HostRun::saved_files() const {
  RunLock lock(state_->saving_mutex);
  return saved_files_;
}

HostRun::~HostRun() {
  host_.reset();
  if (state_) unload_plugin(state_->plugin);
}

// The calls and violations since the last step into the transcript; the
// record then need not keep the calls.
void HostRun::write_findings(int line) {
  State& s = *state_;
  SimHost& host = *host_;
  const std::vector<Call>& calls = host.calls();
  for (; s.calls_written < calls.size(); ++s.calls_written)
    s.write(call_record(calls[s.calls_written], s.tally.calls_before + s.calls_written, line), on_record);
  for (; s.violations_written < host.violations().size(); ++s.violations_written)
    s.write(violation_record(line, host.violations()[s.violations_written]), on_record);
  s.tally.calls_before += calls.size();
  s.calls_written = 0;
  host.clear_calls();
}

SessionFailure HostRun::step(const Step& step) {
  state_->running_line = step.line;
  state_->running_step = step.source;
  return state_->runner->run(step);
}

std::string HostRun::write_report() {
  State& s = *state_;
  const ReportThresholds thresholds;
  const std::vector<ReportFrame> frames = s.report.frames(thresholds);
  const ReportHeading heading{"Matte report", s.config.project, s.session_name, s.config.out};
  const std::string html = (fs::path(s.config.out) / "report.html").string();
  if (std::string e = write_file_atomically(html, report_html(frames, thresholds, heading)); !e.empty()) return e;
  const std::string json = report_json(frames, thresholds, heading).dump(1) + "\n";
  return write_file_atomically((fs::path(s.config.out) / "report.json").string(), json);
}

void HostRun::stop_at(const SessionFailure& failure) { state_->keep(status_, status_of(failure.kind), failure.text); }

int HostRun::finish() {
  State& s = *state_;
  SimHost& host = *host_;
  if (s.images.finish_background) s.images.finish_background();
  if (status_ == kExitSuccess) {
    if (SessionFailure failure = s.runner->end()) s.keep(status_, status_of(failure.kind), failure.text);
  }
  s.saving->end_line(s.terminal);
  s.writing->end_line(s.terminal);
  write_findings(s.current_line);
  s.tally.violations = host.violations().size();
  for (const Violation& v : host.violations())
    std::fprintf(stderr, "hostsim: %s (%s): call %zu: %s\n", s.config.lenient ? "warning" : "violation",
                 kind_name(v.kind), v.call_index, v.what.c_str());
  if (s.transcript) {
    if (const std::string e = s.transcript->finish(); !e.empty()) s.keep(status_, kExitWrite, "the transcript: " + e);
  }
  if (s.keep_settings) {
    if (const std::string e = s.settings_format.save(s.config.settings, host.settings()); !e.empty())
      s.keep(status_, kExitWrite, e + "; the settings file " + s.config.settings + " is as it was");
  }
  if (s.config.report) {
    if (const std::string e = write_report(); !e.empty()) {
      s.keep(status_, kExitWrite, "the matte report: " + e);
    } else {
      std::fprintf(stderr, "hostsim: the matte report is in %s\n",
                   (fs::path(s.config.out) / "report.html").string().c_str());
    }
  }
  if (!s.config.save_project.empty()) {
    const std::string e = save_project_folder(host.committed_project(), s.folder, s.config.save_project,
                                              s.options.channel_position, s.images, s.config.image_mode);
    if (!e.empty()) s.keep(status_, kExitWrite, "--save-project: " + e);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.started).count();
  std::fprintf(stderr, "hostsim: %s%s\n",
               status_ == kExitSuccess ? "done: " : "stopped: ", s.tally.summary(s.saved_root, seconds).c_str());
  return status_;
}

}  // namespace hostsim
