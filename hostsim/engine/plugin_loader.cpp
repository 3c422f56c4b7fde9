/*
 * Opens the plug-in's shared library and looks up its entry points, with the Windows and POSIX
 * loader calls behind the same three helpers. load_plugin returns either a handle with every slot
 * filled, or a null handle with the error set. The entry points are usable only until
 * unload_plugin.
 */
#include "hostsim/engine/plugin_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hostsim {

namespace {

#if defined(_WIN32)
void* open_library(const std::string& path, std::string& why) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) why = "error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(module);
}
void* find_symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void close_library(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
#else
void* open_library(const std::string& path, std::string& why) {
  // A name without a slash would be looked up on the library path instead.
  const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW makes an unresolved function fail here, with a message, and not in the middle of a
  // run. RTLD_LOCAL keeps the plug-in's symbols from libraries loaded later.
  void* handle = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* text = dlerror();
    why = text ? text : "unknown error";
  }
  return handle;
}
void* find_symbol(void* library, const char* name) { return dlsym(library, name); }
void close_library(void* library) { dlclose(library); }
#endif

// Fn comes from the slot, so nothing checks that the symbol really has that signature.
template <typename Fn>
void take(Fn& slot, void* symbol) {
  slot = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(symbol));
}

}  // namespace

LoadedPlugin load_plugin(const std::string& path) {
  LoadedPlugin p;
  std::string why;
  p.handle = open_library(path, why);
  if (p.handle == nullptr) {
    p.error.reason = "cannot load the plug-in " + path + ": " + why;
    return p;
  }
  void* found[8];
  for (int i = 0; i < 8; ++i) {
    found[i] = find_symbol(p.handle, kEntryPointNames[i]);
    if (found[i] == nullptr) {
      p.error.reason = "the plug-in " + path + " has no entry point " + kEntryPointNames[i];
      // Closed at once, so that a null handle means there is nothing left to unload.
      close_library(p.handle);
      p.handle = nullptr;
      return p;
    }
  }
  // The indices follow the order of kEntryPointNames and must change with it; a swap would still
  // compile.
  take(p.entry.open, found[0]);
  take(p.entry.close, found[1]);
  take(p.entry.start, found[2]);
  take(p.entry.work, found[3]);
  take(p.entry.finish, found[4]);
  take(p.entry.parameters, found[5]);
  take(p.entry.msg, found[6]);
  take(p.entry.about, found[7]);
  return p;
}

// A second call does nothing, as the handle is null by then.
void unload_plugin(LoadedPlugin& plugin) {
  if (plugin.handle != nullptr) close_library(plugin.handle);
  plugin.handle = nullptr;
}

}  // namespace hostsim
