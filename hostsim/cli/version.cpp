/*
 * Prints hostsim's release and, when a library is named, the version its plug-in writes into the
 * host record. To learn that version, the plug-in is loaded, opened in a small simulated host and
 * closed again.
 */
#include "hostsim/cli/version.h"

#include <cstdio>

#include "hostsim/engine/plugin_loader.h"
#include "hostsim/sim/sim_host.h"

namespace hostsim {

const char* release_version() { return MATTELENS_RELEASE; }

void add_version_options(CLI::App& app, VersionRequest& r) {
  app.add_flag("--version", r.asked, "Print hostsim's release and exit; with --plugin LIB the plug-in's version too");
  app.add_option("--plugin", r.plugin, "With --version: the plug-in library whose version to print");
}

int print_versions(const VersionRequest& r) {
  std::printf("hostsim (mattelens) %s\n", release_version());
  if (r.plugin.empty()) return 0;
  LoadedPlugin plugin = load_plugin(r.plugin);
  if (plugin.error) {
    std::fprintf(stderr, "hostsim: %s\n", plugin.error.text().c_str());
    // The release line is already out by now; the status tells that the plug-in could not be
    // loaded.
    return 2;
  }
  int32_t major = 0, minor = 0;
  {
    // The plug-in signs its version into the record at PI_Open.
    SimHost host(generated_project({1}, 1, 1, [](size_t, int32_t, int32_t, int32_t) { return 0u; }));
    host.attach(plugin.entry);
    host.open();
    major = host.record().plugin_version_major;
    minor = host.record().plugin_version_minor;
    host.close();
  }
  // The block above has destroyed the host by now, so it is gone before the library it was
  // attached to.
  unload_plugin(plugin);
  // The minor number is padded to two digits: 1 and 5 print as 1.05.
  std::printf("plug-in %s: version %d.%02d\n", r.plugin.c_str(), major, minor);
  return 0;
}

}  // namespace hostsim
