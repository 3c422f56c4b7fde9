#include "hostsim/engine/run_config.h"

#include <filesystem>

#include "hostsim/base/channel_order.h"
#include "hostsim/files/saved_files.h"

namespace fs = std::filesystem;

namespace hostsim {

const char kExitStatusHelp[] =
    "Exit status: 0 success; 2 the command line, or a file or folder it names, cannot be used (a frame that\n"
    "cannot be read among them); 3 a session step cannot run where it stands; 4 the plug-in broke the interface\n"
    "(unless --lenient); 5 a file could not be written; 6 the report flagged frames of a kind --fail-on names;\n"
    "130 interrupted (SIGINT or SIGTERM).";

const char kMatteExitStatusHelp[] =
    "Exit status: 0 success; 2 the command line, or a file, folder or frame it names, cannot be used;\n"
    "4 the plug-in broke the interface; 5 a file could not be written; 6 the report flagged frames of a kind\n"
    "--fail-on names; 8 another run is writing into --out; 130 interrupted (SIGINT or SIGTERM).";

const char kMergeExitStatusHelp[] =
    "Exit status: 0 success; 2 the command line, or a shard it names, cannot be used; 5 a file could not be\n"
    "written; 6 the report flagged frames of a kind --fail-on names; 7 frames of the range no shard holds, or\n"
    "shards that disagree on a frame: nothing is written; 8 another run is writing into --out.";

const char kImageReadingHelp[] =
    "Frames: alpha is the channel the file declares as alpha, else one named A or alpha (also after a layer's\n"
    "name, beauty.A), else the one --alpha-channel names; a file without alpha is opaque (matte refuses it unless\n"
    "--opaque). 16-bit alpha is rounded to 8 bits (v/257); half and float alpha clamped to 0..1 and rounded\n"
    "(NaN 0, +inf 255); colour, premultiplied or not, plays no part in the matte. A frame cropped to a data\n"
    "window is placed in its display window, transparent around it.";

namespace {

// An image mode becomes a file name's extension: letters and digits only.
bool plain_extension(const std::string& mode) {
  if (mode.empty() || mode.size() > 16) return false;
  for (const char c : mode)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

Problem check_run_config(const RunConfig& o, const ImageStore& images) {
  if (!ChannelOrder::parse(o.channel_order))
    return {"", "the channel order '" + o.channel_order + "' is not r, g and b in some order followed by a"};
  if (!plain_extension(o.image_mode) || !images.can_write(o.image_mode))
    return {"", "the image mode '" + o.image_mode + "' is not a file format this hostsim can write"};
  if (const std::string why = out_folder_problem(o.out, o.project); !why.empty()) return {"", why};
  return settings_file_problem(o.settings);
}

Problem settings_file_problem(const std::string& settings) {
  std::error_code ec;
  const fs::file_status status = settings.empty() ? fs::file_status() : fs::status(settings, ec);
  if (settings.empty() || status.type() == fs::file_type::not_found) return {};
  if (fs::is_directory(status)) return {"", "the settings file " + settings + " is a folder"};
  // A pipe or a device would hold the run until someone wrote to it.
  if (!fs::is_regular_file(status))
    return {"", "the settings file " + settings + " is not a regular file (a pipe, a device or a socket)"};
  if (fs::file_size(settings, ec) > kLargestSettingsFile)
    return {"", "the settings file " + settings + " is larger than 1 MiB: settings files are a few hundred bytes"};
  return {};
}

}  // namespace hostsim
