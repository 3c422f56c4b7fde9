// `hostsim compare`: two versions of a range of mattes (two folders of
// frames, or two projects, their top layers), matched by frame number, set
// side by side before one of them is sent.
#pragma once

#include <string>
#include <vector>

#include "hostsim/engine/reporter.h"
#include "hostsim/files/image_store.h"

namespace hostsim {

struct CompareRequest {
  std::string a, b;              // the two versions
  std::string frames;            // "1001-1010", or empty for every frame of either
  std::string out;               // where the difference pictures and compare.json go
  int threshold = 0;             // a channel differing by more than this is a difference
  bool report = false;           // OUT/compare.html too
  bool fail_on_changed = false;  // a changed frame ends the run with exit status 6
  bool fail_on_missing = false;  // so does a frame in one version only
};

// Compares the versions frame by frame, writes OUT/difference.NNNNN.png a
// frame, OUT/compare.json and OUT/compare.csv (and OUT/compare.html), and
// tells the verdict. Returns the exit status.
int run_compare(const CompareRequest& request, const ImageStore& images, Reporter& reporter);

}  // namespace hostsim
