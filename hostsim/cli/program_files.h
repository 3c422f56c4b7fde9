// The files that came with this program: its own, and the plug-in beside it.
#pragma once

#include <string>

namespace hostsim {

// This program's own file; empty when the system does not tell.
std::string program_path();

// The plug-in library that came with this program: beside it, up to two
// folders above it (the build tree's layout), or in lib/mattelens of the
// prefix it is installed in; empty when there is none.
std::string plugin_beside_program();

// A library that came with this program, found where the plug-in is.
std::string library_beside_program(const std::string& library);

}  // namespace hostsim
