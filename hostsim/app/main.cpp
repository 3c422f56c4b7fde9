// hostsim: loads the plug-in as the host does and plays a user's session on a
// project of image files, with a settings file kept from one run to the next.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hostsim/app/image_files.h"
#include "hostsim/app/plugin_loader.h"
#include "hostsim/app/project_folder.h"
#include "hostsim/app/saved_files.h"
#include "hostsim/app/settings_file.h"
#include "hostsim/session.h"

namespace fs = std::filesystem;

namespace {

struct RunOptions {
  std::string plugin, project, session, settings, out = "out", image_mode = "png", channel_order = "rgba";
  std::string transcript, save_project;
  bool lenient = false;
};

int fail(const std::string& message) {
  std::fprintf(stderr, "hostsim: %s\n", message.c_str());
  return 1;
}

// "bgra" means byte 0 blue, byte 1 green, byte 2 red, byte 3 alpha.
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

int run(const RunOptions& o) {
  hostsim::HostOptions options;
  options.strict = !o.lenient;
  if (!parse_channel_order(o.channel_order, options.channel_position))
    return fail("the channel order '" + o.channel_order + "' is not r, g and b in some order followed by a");

  std::ifstream session_in(o.session, std::ios::binary);
  if (!session_in) return fail("cannot read the session " + o.session);
  std::stringstream session_text;
  session_text << session_in.rdbuf();
  const hostsim::ParsedSession session = hostsim::parse_session(session_text.str(), o.session);
  if (!session.error.empty()) return fail(session.error);

  hostsim::ProjectFolder folder = hostsim::open_project_folder(o.project, options.channel_position);
  if (!folder.error.empty()) return fail(folder.error);

  hostsim::LoadedPlugin plugin = hostsim::load_plugin(o.plugin);
  if (!plugin.error.empty()) return fail(plugin.error);

  std::error_code ec;
  fs::create_directories(o.out, ec);
  if (ec) return fail("cannot create the output folder " + o.out + ": " + ec.message());

  hostsim::SettingsLoad settings;
  if (!o.settings.empty()) {
    settings = hostsim::load_settings_file(o.settings);
    if (!settings.warning.empty()) std::fprintf(stderr, "hostsim: warning: %s\n", settings.warning.c_str());
  }

  int status = 0;
  {
    hostsim::SimHost host(std::move(folder.project), options);
    host.settings() = settings.store;
    host.attach(plugin.entry);
    const bool terminal = isatty(STDERR_FILENO) != 0;
    size_t saved = 0;
    std::string save_error;
    host.on_save = [&](const hostsim::SavedImage& image) {
      const std::string file = hostsim::saved_file_path((fs::path(o.out) / "saved").string(), image.file_name, o.image_mode);
      fs::create_directories(fs::path(file).parent_path(), ec);
      std::string error;
      if (!hostsim::write_grey_file(file, image.pixels, error) && save_error.empty()) save_error = error;
      ++saved;
      std::fprintf(stderr, terminal ? "\rhostsim: saved %zu: %s\033[K" : "hostsim: saved %zu: %s\n", saved, file.c_str());
    };
    hostsim::SessionHooks hooks;
    auto in_out = [&](const std::string& file) { return (fs::path(o.out) / file).string(); };
    hooks.write_panel = [&](const std::string& file, const hostsim::Image& rgba) {
      std::string error;
      const int8_t rgba_order[4] = {0, 1, 2, 3};
      hostsim::write_rgba_file(in_out(file), rgba, rgba_order, error);
      return error;
    };
    hooks.write_view = [&](const std::string& file, const hostsim::Image& view) {
      std::string error;
      hostsim::write_rgba_file(in_out(file), view, options.channel_position, error);
      return error;
    };
    std::string error = hostsim::run_session(host, session.steps, hooks, o.session);
    if (terminal && saved > 0) std::fprintf(stderr, "\n");
    if (error.empty() && !save_error.empty()) error = save_error;
    if (!error.empty()) status = fail(error);
    for (const hostsim::Violation& v : host.violations())
      std::fprintf(stderr, "hostsim: %s: call %zu: %s\n", o.lenient ? "warning" : "violation", v.call_index,
                   v.what.c_str());

    if (!o.transcript.empty()) {
      std::ofstream t(o.transcript, std::ios::binary);
      for (const hostsim::Call& c : host.calls()) t << hostsim::to_json(c) << '\n';
      if (!t) status = fail("cannot write the transcript " + o.transcript);
    }
    if (!o.settings.empty()) {
      const std::string e = hostsim::save_settings_file(o.settings, host.settings());
      if (!e.empty()) status = fail(e + "; the old settings file is unchanged");
    }
    if (!o.save_project.empty()) {
      const std::string e =
          hostsim::save_project_folder(host.committed_project(), folder, o.save_project, options.channel_position);
      if (!e.empty()) status = fail(e);
    }
  }
  hostsim::unload_plugin(plugin);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"hostsim: a substitute host that loads the mattelens plug-in and plays a user's session"};
  app.require_subcommand(1);
  RunOptions o;
  CLI::App* run_cmd = app.add_subcommand("run", "Load the plug-in and play a session on a project");
  run_cmd->add_option("--plugin", o.plugin, "The plug-in library (mattelens.so)")->required();
  run_cmd->add_option("--project", o.project, "The project folder: one folder per layer of numbered images")
      ->required();
  run_cmd->add_option("--session", o.session, "The session file: one step a line")->required();
  run_cmd->add_option("--settings", o.settings, "The settings file (INI), read first and written last");
  run_cmd->add_option("--out", o.out, "Where saved images and snapshots go")->capture_default_str();
  run_cmd->add_option("--image-mode", o.image_mode, "The format of saved images: png, tga, tiff, exr, ...")
      ->capture_default_str();
  run_cmd->add_option("--channel-order", o.channel_order, "Byte order of host pixels, e.g. rgba or bgra")
      ->capture_default_str();
  run_cmd->add_option("--transcript", o.transcript, "Write every host call, one JSON object a line");
  run_cmd->add_option("--save-project", o.save_project, "Write the project as the session left it to a new folder");
  run_cmd->add_flag("--lenient", o.lenient, "Warn about interface violations instead of stopping");
  CLI11_PARSE(app, argc, argv);
  return run(o);
}
