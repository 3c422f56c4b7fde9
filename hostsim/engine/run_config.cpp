/*
 * Puts exit statuses into words for the commands' help and tests a run's configuration. One table
 * pairs each status with its phrase, and exit_status_help picks the rows a command asks for and
 * wraps them into lines. check_run_config tries the channel order, the image mode, the output
 * folder and the settings file in that order and returns the first problem it meets, so a user
 * with two mistakes hears of one at a time.
 */
#include "hostsim/engine/run_config.h"

#include <algorithm>
#include <filesystem>
#include <span>

#include "hostsim/base/channel_order.h"
#include "hostsim/files/saved_files.h"

namespace fs = std::filesystem;

namespace hostsim {

namespace {

// Every status and what it says, in the enum's order: the commands' help
// and the docs are made from this table or checked against it.
const ExitStatusWords kExitStatuses[] = {
    {kExitSuccess, "success"},
    {kExitUsage, "the command line, or a file, folder, frame or shard it names, cannot be used"},
    {kExitSession, "a session step cannot run where it stands"},
    {kExitViolation, "the plug-in broke the interface"},
    {kExitWrite, "a file could not be written"},
    {kExitFlagged, "frames were flagged for a kind --fail-on names"},
    {kExitIncomplete, "frames of the range no shard holds, or shards that disagree on a frame: nothing is written"},
    {kExitBusy, "another run is writing into --out"},
    {kExitPortTaken, "the live host's port is in use"},
    {kExitStopped, "interrupted (SIGINT or SIGTERM)"},
};

}  // namespace

std::span<const ExitStatusWords> exit_statuses() { return kExitStatuses; }

// Each status passed needs its row in the table, because the search result is used as it comes.
std::string exit_status_help(std::initializer_list<ExitStatus> statuses) {
  std::string out = "Exit status:";
  // line_start is where the current line begins in out, so out.size() - line_start is its width;
  // the 1 in the test below is the space before the item. With 100 columns taken, an item of 9
  // characters makes 110 and stays, and one of 10 starts a new line.
  size_t line_start = 0, left = statuses.size();
  for (const ExitStatus status : statuses) {
    const auto* s = std::find_if(std::begin(kExitStatuses), std::end(kExitStatuses),
                                 [status](const ExitStatusWords& w) { return w.status == status; });
    const std::string item = std::to_string(status) + " " + s->words + (--left == 0 ? "." : ";");
    // Lines of at most 110 columns, as the rest of the help.
    if (out.size() - line_start + 1 + item.size() > 110) {
      out += "\n";
      line_start = out.size();
    } else {
      out += " ";
    }
    out += item;
  }
  return out;
}

const char kImageReadingHelp[] =
    "Frames: alpha is the channel the file declares as alpha, else one named A or alpha (also after a layer's\n"
    "name, beauty.A), else the one --alpha-channel names; a file without alpha is opaque (matte refuses it unless\n"
    "--opaque). 16-bit alpha is rounded to 8 bits (v/257); half and float alpha clamped to 0..1 and rounded\n"
    "(NaN 0, +inf 255); colour, premultiplied or not, plays no part in the matte. A frame cropped to a data\n"
    "window is placed in its display window, transparent around it.";

namespace {

// An image mode becomes a file name's extension: letters and digits only.
bool plain_extension(const std::string& mode) {
  // An empty mode would pass the loop, so it is turned down here.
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
  // Links are followed: one to a regular file is accepted, and one that leads nowhere counts as a
  // file not there yet. With ec, a path that cannot be examined does not throw; it is neither
  // folder nor regular file and is refused below.
  const fs::file_status status = settings.empty() ? fs::file_status() : fs::status(settings, ec);
  if (settings.empty() || status.type() == fs::file_type::not_found) return {};
  if (fs::is_directory(status)) return {"", "the settings file " + settings + " is a folder"};
  // A pipe or a device would hold the run until someone wrote to it.
  if (!fs::is_regular_file(status))
    return {"", "the settings file " + settings + " is not a regular file (a pipe, a device or a socket)"};
  // A file of exactly 1048576 bytes passes. When the size cannot be had, file_size returns the
  // largest uintmax_t, so that file is refused too.
  if (fs::file_size(settings, ec) > kLargestSettingsFile)
    return {"", "the settings file " + settings + " is larger than 1 MiB: settings files are a few hundred bytes"};
  return {};
}

}  // namespace hostsim
