#include "hostsim/runner.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
#include <io.h>
#define ML_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define ML_ISATTY(fd) isatty(fd)
#endif

#include "hostsim/plugin_loader.h"
#include "hostsim/project_folder.h"
#include "hostsim/saved_files.h"
#include "hostsim/session.h"

namespace fs = std::filesystem;

namespace hostsim {

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "hostsim: %s\n", message.c_str());
  return 1;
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

int run_program(const RunConfig& o, const ImageFormats& images, const SettingsFormat& settings_format) {
  HostOptions options;
  options.strict = !o.lenient;
  if (!parse_channel_order(o.channel_order, options.channel_position))
    return fail("the channel order '" + o.channel_order + "' is not r, g and b in some order followed by a");

  std::ifstream session_in(o.session, std::ios::binary);
  if (!session_in) return fail("cannot read the session " + o.session);
  std::stringstream session_text;
  session_text << session_in.rdbuf();
  const ParsedSession session = parse_session(session_text.str(), o.session);
  if (!session.error.empty()) return fail(session.error);

  ProjectFolder folder = open_project_folder(o.project, options.channel_position, images);
  if (!folder.error.empty()) return fail(folder.error);

  LoadedPlugin plugin = load_plugin(o.plugin);
  if (!plugin.error.empty()) return fail(plugin.error);

  std::error_code ec;
  fs::create_directories(o.out, ec);
  if (ec) return fail("cannot create the output folder " + o.out + ": " + ec.message());

  SettingsStore store;
  const bool keep_settings = !o.settings.empty() && settings_format.load && settings_format.save;
  if (keep_settings) {
    std::string warning;
    store = settings_format.load(o.settings, warning);
    if (!warning.empty()) std::fprintf(stderr, "hostsim: warning: %s\n", warning.c_str());
  }

  int status = 0;
  {
    SimHost host(std::move(folder.project), options);
    host.settings() = store;
    host.attach(plugin.entry);
    const bool terminal = ML_ISATTY(2) != 0;
    size_t saved = 0;
    std::string save_error;
    host.set_on_save([&](const SavedImage& image) {
      const std::string file = saved_file_path((fs::path(o.out) / "saved").string(), image.file_name, o.image_mode);
      fs::create_directories(fs::path(file).parent_path(), ec);
      std::string error;
      if (!images.write_grey(file, image.pixels, error) && save_error.empty()) save_error = error;
      ++saved;
      std::fprintf(stderr, terminal ? "\rhostsim: saved %zu: %s\033[K" : "hostsim: saved %zu: %s\n", saved,
                   file.c_str());
    });
    SessionHooks hooks;
    auto in_out = [&](const std::string& file) { return (fs::path(o.out) / file).string(); };
    hooks.write_panel = [&](const std::string& file, const Image& rgba) {
      std::string error;
      const int8_t rgba_order[4] = {0, 1, 2, 3};
      images.write_rgba(in_out(file), rgba, rgba_order, error);
      return error;
    };
    hooks.write_view = [&](const std::string& file, const Image& view) {
      std::string error;
      images.write_rgba(in_out(file), view, options.channel_position, error);
      return error;
    };
    std::string error = run_session(host, session.steps, hooks, o.session);
    if (terminal && saved > 0) std::fprintf(stderr, "\n");
    if (error.empty() && !save_error.empty()) error = save_error;
    if (!error.empty()) status = fail(error);
    for (const Violation& v : host.violations())
      std::fprintf(stderr, "hostsim: %s: call %zu: %s\n", o.lenient ? "warning" : "violation", v.call_index,
                   v.what.c_str());

    if (!o.transcript.empty()) {
      std::ofstream t(o.transcript, std::ios::binary);
      for (const Call& c : host.calls()) t << to_json(c) << '\n';
      if (!t) status = fail("cannot write the transcript " + o.transcript);
    }
    if (keep_settings) {
      const std::string e = settings_format.save(o.settings, host.settings());
      if (!e.empty()) status = fail(e + "; the old settings file is unchanged");
    }
    if (!o.save_project.empty()) {
      const std::string e = save_project_folder(host.committed_project(), folder, o.save_project,
                                                options.channel_position, images, o.image_mode);
      if (!e.empty()) status = fail(e);
    }
  }
  unload_plugin(plugin);
  return status;
}

}  // namespace hostsim
