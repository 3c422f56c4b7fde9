#include "hostsim/runner.h"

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

namespace fs = std::filesystem;

namespace hostsim {

const char kExitStatusHelp[] =
    "Exit status: 0 success; 2 the command line, or a file or folder it names, cannot be used;\n"
    "3 a session step cannot run where it stands; 4 the plug-in broke the interface (unless --lenient);\n"
    "5 a file could not be written.";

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
  if (!plain_extension(o.image_mode) || (images.can_write && !images.can_write(o.image_mode)))
    return fail(kExitUsage, "the image mode '" + o.image_mode + "' is not a file format this hostsim can write");

  std::ifstream session_in(o.session, std::ios::binary);
  if (!session_in) return fail(kExitUsage, "cannot read the session " + o.session);
  std::stringstream session_text;
  session_text << session_in.rdbuf();
  const ParsedSession session = parse_session(session_text.str(), o.session);
  if (!session.error.empty()) return fail(kExitSession, session.error);

  ProjectFolder folder = open_project_folder(o.project, options.channel_position, images);
  if (!folder.error.empty()) return fail(kExitUsage, folder.error);

  LoadedPlugin plugin = load_plugin(o.plugin);
  if (!plugin.error.empty()) return fail(kExitUsage, plugin.error);

  std::error_code ec;
  fs::create_directories(o.out, ec);
  if (ec) return fail(kExitWrite, "cannot create the output folder " + o.out + ": " + ec.message());

  // Runs that share a settings file take turns from reading it to writing it.
  SettingsStore store;
  const bool keep_settings = !o.settings.empty() && settings_format.load && settings_format.save;
  std::unique_ptr<FileLock> settings_lock;
  if (keep_settings) {
    settings_lock = std::make_unique<FileLock>(o.settings);
    if (!settings_lock->error().empty()) return fail(kExitWrite, settings_lock->error());
    std::string warning;
    store = settings_format.load(o.settings, warning);
    if (!warning.empty()) std::fprintf(stderr, "hostsim: warning: %s\n", warning.c_str());
  }

  int status = kExitSuccess;
  auto keep = [&](int s, const std::string& message) {
    const int reported = fail(s, message);
    if (status == kExitSuccess) status = reported;
  };
  {
    SimHost host(std::move(folder.project), options);
    host.settings() = store;
    host.attach(plugin.entry);
    const bool terminal = ML_ISATTY(2) != 0;
    size_t saved = 0;
    std::string write_error;  // the first failed save of the step running
    host.set_on_save([&](const SavedImage& image) {
      const std::string file = saved_file_path((fs::path(o.out) / "saved").string(), image.file_name, o.image_mode);
      std::error_code made;
      fs::create_directories(fs::path(file).parent_path(), made);
      std::string error;
      if (made) error = "cannot create " + fs::path(file).parent_path().string() + ": " + made.message();
      if (error.empty() && images.write_grey(file, image.pixels, error)) {
        ++saved;
        std::fprintf(stderr, terminal ? "\rhostsim: saved %zu: %s\033[K" : "hostsim: saved %zu: %s\n", saved,
                     file.c_str());
        return;
      }
      if (terminal && saved > 0) std::fprintf(stderr, "\n");
      std::fprintf(stderr, "hostsim: error: %s\n", error.c_str());
      if (write_error.empty()) write_error = error;
    });
    SessionHooks hooks;
    auto write_snapshot = [&](const std::string& name, const Image& picture, const int8_t order[4]) {
      std::string error;
      const std::string file = snapshot_path(o.out, name, error);
      if (file.empty()) return SessionFailure{SessionFailure::kStep, error};
      std::error_code made;
      fs::create_directories(fs::path(file).parent_path(), made);
      if (made)
        return SessionFailure{SessionFailure::kWrite, "cannot create the folder of " + file + ": " + made.message()};
      if (!images.write_rgba(file, picture, order, error)) return SessionFailure{SessionFailure::kWrite, error};
      return SessionFailure{};
    };
    hooks.write_panel = [&](const std::string& file, const Image& rgba) {
      const int8_t rgba_order[4] = {0, 1, 2, 3};
      return write_snapshot(file, rgba, rgba_order);
    };
    hooks.write_view = [&](const std::string& file, const Image& view) {
      return write_snapshot(file, view, options.channel_position);
    };
    hooks.failed_write = [&]() { return std::exchange(write_error, std::string()); };
    const SessionFailure failure = run_session(host, session.steps, hooks, o.session);
    if (terminal && saved > 0) std::fprintf(stderr, "\n");
    if (failure) keep(status_of(failure.kind), failure.text);
    for (const Violation& v : host.violations())
      std::fprintf(stderr, "hostsim: %s (%s): call %zu: %s\n", o.lenient ? "warning" : "violation", kind_name(v.kind),
                   v.call_index, v.what.c_str());

    if (!o.transcript.empty()) {
      std::string lines;
      for (const Call& c : host.calls()) lines += to_json(c) + '\n';
      if (const std::string e = write_file_atomically(o.transcript, lines); !e.empty())
        keep(kExitWrite, "the transcript: " + e);
    }
    if (keep_settings) {
      if (const std::string e = settings_format.save(o.settings, host.settings()); !e.empty())
        keep(kExitWrite, e + "; the settings file " + o.settings + " is as it was");
    }
    if (!o.save_project.empty()) {
      const std::string e = save_project_folder(host.committed_project(), folder, o.save_project,
                                                options.channel_position, images, o.image_mode);
      if (!e.empty()) keep(kExitWrite, "--save-project: " + e);
    }
  }
  unload_plugin(plugin);
  return status;
}

}  // namespace hostsim
