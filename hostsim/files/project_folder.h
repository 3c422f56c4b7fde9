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
#include <utility>
#include <vector>

#include "hostsim/base/problem.h"
#include "hostsim/files/image_store.h"
#include "hostsim/sim/project.h"

namespace hostsim {

struct ProjectFolder {
  Project project;
  std::vector<std::vector<std::string>> files;  // per layer, per image: the file it is read from
  std::vector<std::string> patterns;            // per layer: its sequence, e.g. "plate.####.png"
  std::vector<std::string> prefixes;            // per layer: its files' name before the number, e.g. "plate."
  Problem error;                                // why the folder is no project; empty when it is one
  std::vector<std::string> notes;               // files left out of every sequence, one line each
};

// What of the folder a run takes.
struct FolderScope {
  // Only these frames, first to last, of each layer; every one of them must
  // be there, and the frames outside them may be missing or anything.
  std::optional<std::pair<int32_t, int32_t>> frames;
  // A frame missing between the first and the last is a gap in the layer
  // (its file name empty), not a reason to refuse the folder.
  bool gaps_kept = false;
  bool top_layer_only = false;
  ReadChoice choice;  // which channel is alpha
  // Bytes of decoded images kept once shown, for a viewer that steps back
  // and forth; 0 reads an image again each time it is shown, which keeps a
  // long range's memory flat.
  size_t kept_bytes = 0;
};

// What reading the images tells the run as they are shown.
struct ImageNotices {
  // An image that cannot be read: it is shown empty.
  std::function<void(const Layer& layer, int32_t number, const Problem& why)> unreadable;
  // Something the user should know: an image without alpha, shown opaque.
  std::function<void(const Problem&)> warning;
  // Whether the run is stopping: the images still to come are not read.
  std::function<bool()> stopping;
};

// Reads the layout; images are read when first shown, in the channel order
// given.
ProjectFolder open_project_folder(const std::string& dir, const ChannelOrder& channel_position,
                                  const ImageStore& formats, ImageNotices notices = {}, const FolderScope& scope = {});

// Numbers as a person reads a list of them: "1010, 1025-1027".
std::string number_ranges(const std::vector<int32_t>& sorted);

// Writes every image of the project to a new folder dir in the same layout,
// images that changed in the format of extension, the others copied, through
// a temporary folder renamed when all is written. Returns a problem, or none.
Problem save_project_folder(const Project& project, const ProjectFolder& source, const std::string& dir,
                            const ChannelOrder& channel_position, const ImageStore& formats,
                            const std::string& extension);

}  // namespace hostsim
