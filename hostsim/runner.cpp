/*
 * Runs one session of a plug-in in a simulated host and turns the outcome into an exit status.
 * run_program first checks the options, then reads the session, project, plug-in and settings,
 * returning at once if one of them cannot be used. It then hangs callbacks on the host that write
 * images, snapshots and the transcript while run_session goes through the steps. After the steps
 * it finishes the transcript, saves settings and project and prints a summary, even when a step
 * failed; the first failure decides the status. The host must be gone before the plug-in is
 * unloaded.
 */
#include "hostsim/runner.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#define ML_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define ML_ISATTY(fd) isatty(fd)
#endif

#include "hostsim/file_io.h"
#include "hostsim/plugin_loader.h"
#include "hostsim/project_folder.h"
#include "hostsim/saved_files.h"
#include "hostsim/session.h"
#include "hostsim/transcript.h"
#include "hostsim/viewer_picture.h"

namespace fs = std::filesystem;

namespace hostsim {

// The numbers are written out in the text, so it must change together with the kExit constants
// that the code below returns.
const char kExitStatusHelp[] =
    "Exit status: 0 success; 2 the command line, or a file or folder it names, cannot be used;\n"
    "3 a session step cannot run where it stands; 4 the plug-in broke the interface (unless --lenient);\n"
    "5 a file could not be written.";

namespace {

// Hands the status back, so that a caller can print and return in one statement.
int fail(int status, const std::string& message) {
  std::fprintf(stderr, "hostsim: %s\n", message.c_str());
  return status;
}

// An image mode becomes a file name's extension: letters and digits only.
bool plain_extension(const std::string& mode) {
  // With letters and digits alone, the mode cannot bring a dot or a folder separator into a file
  // name: "png" passes, "a/b" does not.
  if (mode.empty() || mode.size() > 16) return false;
  for (const char c : mode)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// What a run did, for the line that ends it.
struct RunTally {
  size_t saved = 0, written = 0, snapshots = 0, warnings = 0, violations = 0;
  size_t calls_before = 0;  // calls already handed to the transcript and dropped

  // The folder is named only when something was saved. One save into out/saved begins "1 file
  // saved in out/saved, 0 images written into layers".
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

  void report(const std::string& what, bool terminal) {
    const std::vector<int32_t>& asked = host_.asked_numbers();
    // A changed number of answers means that the plug-in has asked again, so the count restarts.
    // The last two answers are read as first and last frame: 5 and 14 give a total of 10. With
    // fewer than two, or the last below the one before it, total_ is 0 and the plain count is
    // shown.
    if (asked.size() != asked_at_) {
      asked_at_ = asked.size();
      done_ = 0;
      total_ = asked.size() >= 2 && asked[asked.size() - 2] <= asked.back()
                   ? static_cast<int64_t>(asked.back()) - asked[asked.size() - 2] + 1
                   : 0;
    }
    ++done_;
    const std::string count = total_ > 0 ? std::to_string(done_) + "/" + std::to_string(total_) : std::to_string(done_);
    // On a terminal the line is drawn over the one before: \r goes back to its start and \033[K
    // clears what a longer name left behind. Elsewhere each report is a line of its own.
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
  // No list has this size, so the first report always looks at the answers.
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

// Fills positions by channel with the byte each one sits at: "bgra" gives r 2, g 1, b 0, a 3.
// Alpha must come last because alpha_histogram reads byte 3 of a pixel. On false, positions may
// already be partly filled.
bool parse_channel_order(const std::string& order, int8_t positions[4]) {
  if (order.size() != 4 || order[3] != 'a') return false;
  const std::string channels = "rgba";
  bool seen[4] = {};
  for (int8_t byte = 0; byte < 4; ++byte) {
    const size_t k = channels.find(order[static_cast<size_t>(byte)]);
    if (k == std::string::npos || seen[k]) return false;
    seen[k] = true;
    positions[k] = byte;
  }
  return true;
}

// Gives the path under out, or an empty string with error set. Whole path parts are compared with
// "..", so "a..b" passes while "a/../b" is refused. Rooted names are refused because joining one
// to out with / could discard out.
std::string snapshot_path(const std::string& out, const std::string& name, std::string& error) {
  const fs::path relative(name);
  bool climbs = false;
  for (const fs::path& part : relative) climbs = climbs || part == "..";
  if (name.empty() || relative.has_root_name() || relative.has_root_directory() || climbs) {
    error = "the snapshot file '" + name + "' is outside the output folder: name a path inside --out, without ..";
    return {};
  }
  return (fs::path(out) / relative).string();
}

int run_program(const RunConfig& o, const ImageFormats& images, const SettingsFormat& settings_format) {
  HostOptions options;
  options.strict = !o.lenient;
  if (!parse_channel_order(o.channel_order, options.channel_position))
    return fail(kExitUsage,
                "the channel order '" + o.channel_order + "' is not r, g and b in some order followed by a");
  // can_write may be unset; any mode of plain letters and digits is then accepted here.
  if (!plain_extension(o.image_mode) || (images.can_write && !images.can_write(o.image_mode)))
    return fail(kExitUsage, "the image mode '" + o.image_mode + "' is not a file format this hostsim can write");

  // Binary mode keeps the line ends as the file has them on each platform.
  std::ifstream session_in(o.session, std::ios::binary);
  if (!session_in) return fail(kExitUsage, "cannot read the session " + o.session);
  std::stringstream session_text;
  session_text << session_in.rdbuf();
  // The whole session is parsed before the plug-in is loaded or the output folder made, so a
  // session that does not parse leaves nothing behind.
  const ParsedSession session = parse_session(session_text.str(), o.session);
  if (!session.error.empty()) return fail(kExitSession, session.error);

  ProjectFolder folder = open_project_folder(o.project, options.channel_position, images);
  if (!folder.error.empty()) return fail(kExitUsage, folder.error);
  for (const std::string& note : folder.notes) std::fprintf(stderr, "hostsim: note: %s\n", note.c_str());

  LoadedPlugin plugin = load_plugin(o.plugin);
  if (!plugin.error.empty()) return fail(kExitUsage, plugin.error);

  // A folder that already exists is no error here, and the error_code form reports a failure
  // instead of throwing.
  std::error_code ec;
  fs::create_directories(o.out, ec);
  if (ec) return fail(kExitWrite, "cannot create the output folder " + o.out + ": " + ec.message());

  // Runs that share a settings file take turns from reading it to writing it.
  SettingsStore store;
  // Settings are kept only when a file is named and the format can both load and save; otherwise
  // the host starts with an empty store.
  const bool keep_settings = !o.settings.empty() && settings_format.load && settings_format.save;
  // Declared out here so that the lock lives past the save near the end. In a narrower scope
  // another run could write the file between this run's reading and writing, and one run's changes
  // would be lost.
  std::unique_ptr<FileLock> settings_lock;
  if (keep_settings) {
    settings_lock = std::make_unique<FileLock>(o.settings);
    if (!settings_lock->error().empty()) return fail(kExitWrite, settings_lock->error());
    std::string warning;
    store = settings_format.load(o.settings, warning);
    if (!warning.empty()) std::fprintf(stderr, "hostsim: warning: %s\n", warning.c_str());
  }

  int status = kExitSuccess;
  // From here on failures no longer return at once. Each is printed, but only the first sets the
  // status: a failed step followed by a failed transcript still gives the step's status.
  auto keep = [&](int s, const std::string& message) {
    const int reported = fail(s, message);
    if (status == kExitSuccess) status = reported;
  };
  const auto started = std::chrono::steady_clock::now();
  std::unique_ptr<TranscriptFile> transcript;
  if (!o.transcript.empty()) transcript = std::make_unique<TranscriptFile>(o.transcript);
  RunTally tally;
  {
    // Not the same switch as options.strict, which was set above from lenient.
    options.strict_answers = o.strict;
    // The project is moved out of folder, but folder itself is still needed for --save-project,
    // which takes the project from the host again.
    SimHost host(std::move(folder.project), options);
    // Settings and dialog mode are set before attach, so they are in place from the plug-in's
    // first call.
    host.settings() = store;
    host.answers().as_file_dialog = true;
    host.attach(plugin.entry);
    const bool terminal = ML_ISATTY(2) != 0;
    const std::string saved_root = o.saved_root.empty() ? (fs::path(o.out) / "saved").string() : o.saved_root;
    Progress saving(host, "saving"), writing(host, "writing");
    std::string write_error;  // the first failed save of the step running
    // Nothing is returned to the caller on failure: the error waits in write_error until
    // failed_write collects it. A flat save keeps only what follows the last slash or backslash,
    // so names that differ only by folder lead to the same file.
    host.set_on_save([&](const SavedImage& image) {
      const std::string file = o.saved_flat ? saved_file_path(saved_root, file_name_of(image.file_name), o.image_mode)
                                            : saved_file_path(saved_root, image.file_name, o.image_mode);
      std::error_code made;
      fs::create_directories(fs::path(file).parent_path(), made);
      std::string error;
      if (made) error = "cannot create " + fs::path(file).parent_path().string() + ": " + made.message();
      if (error.empty() && images.write_grey(file, image.pixels, error)) {
        ++tally.saved;
        saving.report(file, terminal);
        // Only this list goes to stdout; the other messages here go to stderr, so the list can be
        // piped on its own.
        if (o.list_saved) std::printf("%s\n", file.c_str());
        return;
      }
      // Ends the open progress line, or the error would be printed onto it.
      saving.end_line(terminal);
      std::fprintf(stderr, "hostsim: error: %s\n", error.c_str());
      if (write_error.empty()) write_error = error;
    });
    host.set_on_change([&](const Layer& layer, int32_t number) {
      ++tally.written;
      writing.report("layer " + layer.name + ", image " + std::to_string(number), terminal);
    });
    SessionHooks hooks;
    // Both snapshot hooks end here. A bad name counts as a step that cannot run, a failed folder
    // or file as a write failure, and status_of gives these different exit statuses.
    auto write_snapshot = [&](const std::string& name, const Image& picture) {
      std::string error;
      const std::string file = snapshot_path(o.out, name, error);
      if (file.empty()) return SessionFailure{SessionFailure::kStep, error};
      std::error_code made;
      fs::create_directories(fs::path(file).parent_path(), made);
      if (made)
        return SessionFailure{SessionFailure::kWrite, "cannot create the folder of " + file + ": " + made.message()};
      // The identity order, not the plug-in's: the panel comes as RGBA, and a view has passed
      // through viewer_picture, which is given the channel positions.
      const int8_t rgba_order[4] = {0, 1, 2, 3};
      if (!images.write_rgba(file, picture, rgba_order, error)) return SessionFailure{SessionFailure::kWrite, error};
      ++tally.snapshots;
      return SessionFailure{};
    };
    hooks.write_panel = [&](const std::string& file, const Image& rgba) { return write_snapshot(file, rgba); };
    hooks.write_view = [&](const std::string& file, const Image& view, bool checker) {
      return write_snapshot(file, viewer_picture(view, options.channel_position, checker));
    };
    // Taking the error also empties it, so it is reported once and not blamed on a later step.
    hooks.failed_write = [&]() { return std::exchange(write_error, std::string()); };
    // The transcript takes each step's calls and findings as soon as it has run.
    size_t calls_written = 0, violations_written = 0;
    // The line of the step last logged, used for calls and violations that turn up after it, when
    // the session has ended.
    int current_line = 0;
    // Writes only what is new since the last time. Calls are numbered over the whole run: if
    // earlier steps made 5 calls, since cleared, the next one gets index 5. Violations are never
    // cleared here, so their counter only grows.
    auto write_findings = [&](int line) {
      if (!transcript) return;
      const std::vector<Call>& calls = host.calls();
      for (; calls_written < calls.size(); ++calls_written)
        transcript->write(call_record(calls[calls_written], tally.calls_before + calls_written, line));
      for (; violations_written < host.violations().size(); ++violations_written)
        transcript->write(violation_record(line, host.violations()[violations_written]));
    };
    hooks.log = [&](const Step& step, const std::string& note) {
      saving.end_line(terminal);
      writing.end_line(terminal);
      current_line = step.line;
      // A note that is not empty loses its first seven characters, so it must have at least that
      // many: substr throws beyond the end.
      if (transcript) transcript->write(step_record(step.line, step.source, note.empty() ? note : note.substr(7)));
      write_findings(step.line);
      // The calls are in the transcript: the record need not keep them.
      tally.calls_before += host.calls().size();
      // This reset, the addition above and the clearing below belong together. Without the reset
      // the next step's first calls would be skipped; adding after the clearing would add 0 and
      // number calls twice.
      calls_written = 0;
      host.clear_calls();
    };
    hooks.warn = [&](int line, const std::string& text) {
      ++tally.warnings;
      std::fprintf(stderr, "hostsim: warning: %s:%d: %s\n", o.session.c_str(), line, text.c_str());
      if (transcript) transcript->write(warning_record(line, text));
    };
    const SessionFailure failure = run_session(host, session.steps, hooks, o.session);
    saving.end_line(terminal);
    writing.end_line(terminal);
    // Catches calls and violations made since the last logged step, before finish closes the
    // transcript's account.
    write_findings(current_line);
    if (failure) keep(status_of(failure.kind), failure.text);
    tally.violations = host.violations().size();
    // Printing violations does not set the status; that comes only from the failure run_session
    // returned.
    for (const Violation& v : host.violations())
      std::fprintf(stderr, "hostsim: %s (%s): call %zu: %s\n", o.lenient ? "warning" : "violation", kind_name(v.kind),
                   v.call_index, v.what.c_str());

    if (transcript) {
      if (const std::string e = transcript->finish(); !e.empty()) keep(kExitWrite, "the transcript: " + e);
    }
    // Reached after a failed step too, so what the plug-in stored up to then is still saved.
    if (keep_settings) {
      if (const std::string e = settings_format.save(o.settings, host.settings()); !e.empty())
        keep(kExitWrite, e + "; the settings file " + o.settings + " is as it was");
    }
    if (!o.save_project.empty()) {
      const std::string e = save_project_folder(host.committed_project(), folder, o.save_project,
                                                options.channel_position, images, o.image_mode);
      if (!e.empty()) keep(kExitWrite, "--save-project: " + e);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Any kept failure makes this "stopped", even one that came after all the steps had run, such
    // as a failed save of the project.
    std::fprintf(stderr, "hostsim: %s%s\n",
                 status == kExitSuccess ? "done: " : "stopped: ", tally.summary(saved_root, seconds).c_str());
  }
  // The block above has ended the host and its callbacks by now; nothing may call into the plug-in
  // after this.
  unload_plugin(plugin);
  return status;
}

}  // namespace hostsim
