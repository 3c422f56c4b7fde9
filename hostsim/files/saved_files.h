// Where the files that "TV_SaveImage" names, and the snapshots a session
// names, go on this system.
#pragma once

#include <string>

#include "hostsim/base/problem.h"

namespace hostsim {

// The file for a name as the plug-in sends it ("c:\anim\frame00010"): under
// root, backslashes as folder separators, the drive's colon dropped, and no
// component that could climb out of root ("..", ".", empty). The extension
// of the image mode is added.
std::string saved_file_path(const std::string& root, const std::string& name, const std::string& extension);

// The file a session names for a snapshot, inside out: a relative path with
// no ".." in it. Empty, with problem set, for any other.
std::string snapshot_path(const std::string& out, const std::string& name, Problem& problem);

// Why out cannot take a run's files, or nothing: it is empty, a file, or the
// project folder or a folder inside it, where saving could replace the
// frames and the next run would take the files for frames or a layer.
// Paths are compared as the system resolves them, links included.
std::string out_folder_problem(const std::string& out, const std::string& project);

}  // namespace hostsim
