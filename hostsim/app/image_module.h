// The image files (OpenImageIO and everything under it, some 250 shared
// libraries) as a module the program loads the first time it needs them:
// a run of --help, --version or a merge of reports never maps them, nor a
// range of 8-bit RGBA PNG frames saved as PNG (frame_store.h), and any
// other run pays for them once, at its first such file.
// The program and the module are built together from the same sources; the
// table is their one meeting point.
#pragma once

#include "hostsim/files/colour_system.h"
#include "hostsim/files/image_store.h"

namespace hostsim {

// What the module hands the program. version changes with the table's layout.
struct ImageModule {
  int version;
  // The image library's store, each thing done at once on the caller's
  // thread: the program's frame store reads ahead and writes behind it.
  const ImageStore& (*store)();
  // The live view's colour (colour_display.h): OpenColorIO is the image
  // library's own dependency, so it is loaded with it.
  const ColourSystem& (*colour)();
};

constexpr int kImageModuleVersion = 2;

// The module's one exported symbol.
#define HOSTSIM_IMAGE_MODULE_ENTRY "hostsim_image_module"
using ImageModuleEntry = const ImageModule* (*)();

}  // namespace hostsim
