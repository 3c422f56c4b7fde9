// A project on disk: one folder per layer, the stack order given by the
// file "layers" (one folder name a line, the top layer first) or else by
// name, and the images of a layer numbered by the digits in their names. A
// folder that holds numbered frames and no layer folders is a project of one
// layer. In each folder the largest sequence (a name with one run of digits,
// the same around them) is the layer's; other files are noted and left out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/base/problem.h"
#include "hostsim/files/image_store.h"
#include "hostsim/sim/project.h"

namespace hostsim {

struct ProjectFolder {
  Project project;
  std::vector<std::vector<std::string>> files;  // per layer, per image: the file it is read from
  std::vector<std::string> patterns;            // per layer: its sequence, e.g. "plate.####.png"
  Problem error;                                // why the folder is no project; empty when it is one
  std::vector<std::string> notes;               // files left out of every sequence, one line each
};

// Reads the layout; images are read when first shown, in the channel order
// given. An image that cannot be read then is shown empty, and unreadable
// is told why.
ProjectFolder open_project_folder(const std::string& dir, const ChannelOrder& channel_position,
                                  const ImageStore& formats, std::function<void(const Problem&)> unreadable = nullptr);

// Writes every image of the project to a new folder dir in the same layout,
// images that changed in the format of extension, the others copied, through
// a temporary folder renamed when all is written. Returns an error text, or empty.
std::string save_project_folder(const Project& project, const ProjectFolder& source, const std::string& dir,
                                const ChannelOrder& channel_position, const ImageStore& formats,
                                const std::string& extension);

}  // namespace hostsim
