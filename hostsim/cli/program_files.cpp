/*
 * Finds the program's own file and, starting from its folder, the libraries installed with it.
 */
#include "hostsim/cli/program_files.h"

#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace hostsim {

std::string program_path() {
#if defined(_WIN32)
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A path too long for the buffer is cut and reported as MAX_PATH characters, so that length
  // counts as unknown.
  return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
#else
  // With an error code the call does not throw, and a failure gives an empty path.
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
#endif
}

std::string plugin_beside_program() {
#if defined(_WIN32)
  return library_beside_program("mattelens.dll");
#else
  return library_beside_program("mattelens.so");
#endif
}

std::string library_beside_program(const std::string& library) {
  const fs::path program = program_path();
  // Beside it (the Windows archive), up the build tree's layout, or where an
  // installed package puts it: PREFIX/bin/hostsim, PREFIX/lib/mattelens/.
  fs::path folder = program.parent_path();
  // PREFIX/bin/hostsim is served by the second round, which looks in PREFIX/lib/mattelens. An
  // unknown program path starts with an empty folder and finds nothing.
  for (int up = 0; up < 3 && !folder.empty(); ++up, folder = folder.parent_path()) {
    std::error_code missing;
    for (const fs::path& candidate : {folder / library, folder / "lib" / "mattelens" / library})
      if (fs::is_regular_file(candidate, missing)) return candidate.string();
  }
  return {};
}

}  // namespace hostsim
