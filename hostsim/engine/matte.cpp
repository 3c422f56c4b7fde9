#include "hostsim/engine/matte.h"

#include <filesystem>

#include "hostsim/base/numbers.h"
#include "hostsim/files/file_io.h"
#include "hostsim/files/project_folder.h"

namespace fs = std::filesystem;

namespace hostsim {

std::optional<std::pair<int32_t, int32_t>> parse_frame_range(const std::string& text) {
  // The dash between the two is the first one after a digit.
  size_t dash = std::string::npos;
  for (size_t i = 1; i < text.size(); ++i)
    if (text[i] == '-' && text[i - 1] >= '0' && text[i - 1] <= '9') {
      dash = i;
      break;
    }
  const auto first = parse_int32(text.substr(0, dash));
  const auto last = dash == std::string::npos ? first : parse_int32(text.substr(dash + 1));
  if (!first || !last || *first > *last) return std::nullopt;
  return std::make_pair(*first, *last);
}

std::string matte_session(const MatteRequest& r, int32_t first, int32_t last, const std::string& base) {
  std::string s = "# Written by hostsim matte: frames " + std::to_string(first) + " to " + std::to_string(last) +
                  ", clips " + std::to_string(r.low) + " to " + std::to_string(r.high) +
                  (r.invert ? ", inverted" : "") + ". A fresh panel shows the clips 0 and 255.\n";
  s += "open\nparameters 0\nevent opened\n";
  // The high clip first, so that the low one never has to pass it.
  if (r.high != 255) s += "slide end " + std::to_string(r.high - 255) + "\n";
  if (r.low != 0) s += "slide start " + std::to_string(r.low) + "\n";
  if (r.invert) s += "click invert\n";
  // The plug-in cuts the name at its last dot; the files go straight into
  // the output folder, whatever folder the answer names.
  s += "answer file c:\\mattes\\" + base + "." + r.run.image_mode + "\n";
  s += "answer number " + std::to_string(first) + "\n";
  s += "answer number " + std::to_string(last) + "\n";
  s += std::string("answer choice ") + (r.absolute ? "first" : "second") + "\n";
  s += "click save\nevent closed\n";
  return s;
}

int run_matte(const MatteRequest& r, const ImageStore& images, Reporter& reporter) {
  auto stop = [&reporter](int status, const std::string& message) {
    reporter.tell(Reporter::Level::kStop, {"", message});
    return status;
  };
  auto usage = [&stop](const std::string& message) { return stop(kExitUsage, message); };
  if (r.low < 0 || r.high > 255 || r.low >= r.high)
    return usage("the clips must satisfy 0 <= --low < --high <= 255, as the panel keeps them");
  const ChannelOrder rgba = ChannelOrder::rgba();
  const ProjectFolder folder = open_project_folder(r.input, rgba, images);
  if (folder.error) return usage(folder.error.text());
  const Layer& layer = folder.project.layers[0];
  int32_t first = layer.first_image, last = layer.last_image();
  if (!r.frames.empty()) {
    const auto range = parse_frame_range(r.frames);
    if (!range) return usage("--frames " + r.frames + " is not a range such as 1001-1010");
    if (!layer.has_image(range->first) || !layer.has_image(range->second))
      return usage("--frames " + r.frames + " is outside the frames of " + r.input + " (" +
                   std::to_string(layer.first_image) + "-" + std::to_string(layer.last_image()) + ")");
    std::tie(first, last) = *range;
  }
  // The files take the frames' own name before their number, when it can
  // stand before the plug-in's dot (two characters at least).
  const std::string& pattern = folder.patterns[0];
  std::string base = pattern.substr(0, pattern.find('#'));
  if (base.size() < 2) base = "matte.";

  RunConfig run = r.run;
  run.project = r.input;
  run.saved_root = run.out;
  run.saved_flat = true;
  run.session = (fs::path(run.out) / "matte.session").string();
  run.strict = true;  // every question is answered: a warning means something went wrong
  std::error_code ec;
  fs::create_directories(run.out, ec);
  if (ec) return stop(kExitWrite, "cannot create the output folder " + run.out + ": " + ec.message());
  if (const std::string e = write_file_atomically(run.session, matte_session(r, first, last, base)); !e.empty())
    return stop(kExitWrite, e);
  const int status = run_program(run, images, SettingsFormat{}, reporter);
  if (status == kExitSuccess)
    reporter.tell(Reporter::Level::kInfo,
                  {"", "the session is in " + run.session + ": hostsim run --session " + run.session + " replays it"});
  return status;
}

}  // namespace hostsim
