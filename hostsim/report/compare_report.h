// Two versions of a range of mattes set side by side, frame by frame: the
// pixels that differ beyond a threshold, the largest difference, and the
// frames that changed, as a page, JSON and CSV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostsim {

struct CompareFrame {
  int32_t number = 0;
  std::string file_a, file_b;  // the frame's files; one empty when the frame is in one version only
  std::string problem;         // why the frame could not be compared (unread, sizes differ), or empty
  uint64_t pixels = 0;         // of the frame
  uint64_t differing = 0;      // pixels where a channel differs by more than the threshold
  int max_difference = 0;      // the largest difference of a channel, 0 to 255
  std::string difference;      // the difference picture, relative to the output folder
  std::string thumbnail;       // a data URI of it, or empty
  bool changed = false;        // differing pixels, a frame in one version only, or one not compared
  bool missing = false;        // in one version only: dropped from it, or beyond its range
};

struct CompareHeading {
  std::string a, b;
  int threshold = 0;
};

// "QC: N frames, K flagged (changed k, missing m)".
std::string compare_line(const std::vector<CompareFrame>& frames);

std::string compare_html(const std::vector<CompareFrame>& frames, const CompareHeading& heading);
nlohmann::ordered_json compare_json(const std::vector<CompareFrame>& frames, const CompareHeading& heading);
std::string compare_csv(const std::vector<CompareFrame>& frames);

}  // namespace hostsim
