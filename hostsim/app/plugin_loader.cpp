/*
 * Opens a plug-in's shared library and turns its eight exported symbols into typed function
 * pointers. Loading is all or nothing: the result holds either an open handle with every entry
 * set, or a null handle and an error text. The entries point into the library, so they must not be
 * called once unload_plugin has closed the handle.
 */
#include "hostsim/app/plugin_loader.h"

#include <dlfcn.h>

namespace hostsim {

LoadedPlugin load_plugin(const std::string& path) {
  LoadedPlugin p;
  // A name without a slash would be looked up on the library path instead.
  const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
  p.handle = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (p.handle == nullptr) {
    const char* why = dlerror();
    p.error = "cannot load the plug-in " + path + ": " + (why ? why : "unknown error");
    return p;
  }
  void* found[8];
  for (int i = 0; i < 8; ++i) {
    found[i] = dlsym(p.handle, kEntryPointNames[i]);
    if (found[i] == nullptr) {
      p.error = "the plug-in " + path + " has no entry point " + kEntryPointNames[i];
      dlclose(p.handle);
      p.handle = nullptr;
      return p;
    }
  }
  // The index alone ties a name to its field, so this order must match that of kEntryPointNames.
  p.entry.open = reinterpret_cast<decltype(p.entry.open)>(found[0]);
  p.entry.close = reinterpret_cast<decltype(p.entry.close)>(found[1]);
  p.entry.start = reinterpret_cast<decltype(p.entry.start)>(found[2]);
  p.entry.work = reinterpret_cast<decltype(p.entry.work)>(found[3]);
  p.entry.finish = reinterpret_cast<decltype(p.entry.finish)>(found[4]);
  p.entry.parameters = reinterpret_cast<decltype(p.entry.parameters)>(found[5]);
  p.entry.msg = reinterpret_cast<decltype(p.entry.msg)>(found[6]);
  p.entry.about = reinterpret_cast<decltype(p.entry.about)>(found[7]);
  return p;
}

void unload_plugin(LoadedPlugin& plugin) {
  if (plugin.handle != nullptr) dlclose(plugin.handle);
  plugin.handle = nullptr;
}

}  // namespace hostsim
