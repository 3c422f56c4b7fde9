/*
 * Fills a RunResources step by step from the run's options: host options, project folder, plug-in,
 * output folder, settings store and transcript. The first step that fails tells the reporter why
 * and ends the function with a non-zero status; what was filled before it stays in the struct, for
 * its owner to release.
 */
#include "hostsim/engine/run_resources.h"

#include <filesystem>

#include "hostsim/engine/stop_request.h"

namespace fs = std::filesystem;

namespace hostsim {

namespace {

int stop(Reporter& reporter, int status, const std::string& reason) {
  reporter.tell(Reporter::Level::kStop, {"", reason});
  return status;
}

}  // namespace

int open_run_resources(const RunConfig& o, const ImageStore& images, const SettingsFormat& settings, Reporter& reporter,
                       RunResources& r) {
  if (const Problem p = check_run_config(o, images)) return stop(reporter, kExitUsage, p.text());
  r.options.strict = !o.lenient;
  r.options.strict_answers = o.strict;
  // The dereference needs no test because check_run_config has just refused an order that does not
  // parse.
  r.options.channel_position = *ChannelOrder::parse(o.channel_order);

  ImageNotices notices;
  notices.unreadable = [&reporter, &r](const Layer& layer, int32_t number, const Problem& why) {
    // An unreadable image is recorded and told as an error, but does not itself end the opening.
    // The callback holds r by reference, so r must outlive its use; RunResources cannot be copied.
    r.unread.push_back({layer.id, number, why});
    reporter.tell(Reporter::Level::kError, why);
  };
  notices.warning = [&reporter](const Problem& p) { reporter.tell(Reporter::Level::kWarning, p); };
  notices.stopping = stop_requested;
  r.folder = open_project_folder(o.project, r.options.channel_position, images, notices, o.scope);
  if (r.folder.error) return stop(reporter, kExitUsage, r.folder.error.text());
  for (const std::string& note : r.folder.notes) reporter.tell(Reporter::Level::kNote, {"", note});

  r.plugin = load_plugin(o.plugin);
  if (r.plugin.error) return stop(reporter, kExitUsage, r.plugin.error.text());
  std::error_code ec;
  fs::create_directories(o.out, ec);
  if (ec) return stop(reporter, kExitWrite, "cannot create the output folder " + o.out + ": " + ec.message());

  // Runs that share a settings file take turns from reading it to writing it.
  r.keep_settings = !o.settings.empty() && settings.load && settings.save;
  // Without a settings path, or with a format lacking load or save, no lock is taken and the store
  // stays as constructed.
  if (r.keep_settings) {
    r.settings_lock = std::make_unique<FileLock>(o.settings, [&reporter, &o](const std::string& lock) {
      reporter.tell(Reporter::Level::kNote, {"", "another run holds " + lock +
                                                     ": waiting for it to store the "
                                                     "settings file " +
                                                     o.settings + " before reading it"});
    });
    if (r.settings_lock->error()) return stop(reporter, kExitWrite, r.settings_lock->error().text());
    Problem warning;
    // A problem while loading is only a warning: the run goes on with whatever store load
    // returned.
    r.store = settings.load(o.settings, warning);
    if (warning) reporter.tell(Reporter::Level::kWarning, warning);
  }
  if (!o.transcript.empty()) r.transcript = std::make_unique<TranscriptFile>(o.transcript);
  return kExitSuccess;
}

}  // namespace hostsim
