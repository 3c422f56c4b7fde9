#include "hostsim/engine/runner.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hostsim/engine/host_run.h"
#include "hostsim/engine/session.h"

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
  if (const int status = check_run_config(o, images); status != kExitSuccess) return status;
  std::ifstream session_in(o.session, std::ios::binary);
  if (!session_in) return fail(kExitUsage, "cannot read the session " + o.session);
  std::stringstream session_text;
  session_text << session_in.rdbuf();
  const ParsedSession session = parse_session(session_text.str(), o.session);
  if (!session.error.empty()) return fail(kExitSession, session.error);

  HostRun run(o, images, settings_format, o.session);
  if (run.status() != kExitSuccess) return run.status();
  for (const Step& step : session.steps) {
    if (const SessionFailure failure = run.step(step)) {
      run.stop_at(failure);
      break;
    }
  }
  return run.finish();
}

}  // namespace hostsim
