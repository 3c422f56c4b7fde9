/*
 * Turns a folder of numbered pictures into a project and writes a project back out as such a
 * folder. Opening settles the layer order, numbers the pictures of each layer and refuses gaps or
 * duplicates, but reads no pixels: it leaves a loader in the project that decodes one picture on
 * request. Saving walks the project beside the file lists made at opening, copies unchanged
 * pictures and encodes changed ones. Both directions leave picture formats to the functions passed
 * in and report failure as text.
 */
#include "hostsim/project_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <array>
#include <cstdio>

namespace fs = std::filesystem;

namespace hostsim {

namespace {

// The last run of digits in a file's name, without its extension.
std::optional<int32_t> number_in(const fs::path& file) {
  // Taking the stem first keeps digits in the extension out: "v2_0012.tga" gives "v2_0012", whose
  // last run of digits yields 12.
  const std::string stem = file.stem().string();
  size_t end = stem.find_last_of("0123456789");
  if (end == std::string::npos) return std::nullopt;
  size_t begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(stem[begin - 1]))) --begin;
  // Both ends are inclusive, so a difference of 9 means ten digits. Nine digits reach 999999999 at
  // most, which fits int32_t.
  if (end - begin >= 9) return std::nullopt;
  size_t negative = begin > 0 && stem[begin - 1] == '-' ? 1 : 0;
  return static_cast<int32_t>(std::stol(stem.substr(begin - negative, end - begin + 1 + negative)));
}

bool has_white_space(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

}  // namespace

ProjectFolder open_project_folder(const std::string& dir, const int8_t channel_position[4],
                                  const ImageFormats& formats) {
  ProjectFolder out;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    out.error = "the project " + dir + " is not a folder";
    return out;
  }
  std::vector<std::string> order;
  // A "layers" file alone decides which folders count and in what order. Without one the subfolder
  // names are sorted, as directory iteration promises no order.
  if (std::ifstream list(fs::path(dir) / "layers"); list) {
    for (std::string line; std::getline(list, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      order.push_back(line);
    }
  } else {
    for (const auto& entry : fs::directory_iterator(dir, ec))
      if (entry.is_directory()) order.push_back(entry.path().filename().string());
    std::sort(order.begin(), order.end());
  }
  if (order.empty()) {
    out.error = "the project " + dir + " has no layer folders";
    return out;
  }
  for (size_t position = 0; position < order.size(); ++position) {
    const fs::path folder = fs::path(dir) / order[position];
    if (has_white_space(order[position])) {
      out.error = "the layer name '" + order[position] + "' in " + dir + " has white space in it";
      return out;
    }
    std::map<int32_t, std::string> images;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (!entry.is_regular_file()) continue;
      const auto n = number_in(entry.path());
      if (!n) continue;
      // Names that differ only in padding collide here: "a_1" and "a_01" both give 1.
      if (!images.emplace(*n, entry.path().string()).second) {
        out.error = "two images numbered " + std::to_string(*n) + " in " + folder.string();
        return out;
      }
    }
    // A listed folder that does not exist also ends here, since the iterator sets ec and yields no
    // entries.
    if (ec || images.empty()) {
      out.error = "the layer folder " + folder.string() + " has no numbered images";
      return out;
    }
    Layer layer;
    // Ids count from 1 in layer order; the loader subtracts 1 to find the layer's file list.
    layer.id = static_cast<int32_t>(position + 1);
    layer.name = order[position];
    layer.first_image = images.begin()->first;
    std::vector<std::string> files;
    int32_t expected = layer.first_image;
    // The map runs in ascending order, so the first gap shows at once: with 3, 4, 6 the loop
    // expects 5 when it meets 6.
    for (const auto& [number, file] : images) {
      if (number != expected) {
        out.error = "image " + std::to_string(expected) + " is missing in " + folder.string();
        return out;
      }
      ++expected;
      files.push_back(file);
      layer.images.push_back(ImageSlot{});
    }
    out.project.layers.push_back(std::move(layer));
    out.files.push_back(std::move(files));
  }
  out.project.current_image = out.project.layers[0].first_image;
  std::array<int8_t, 4> order4{channel_position[0], channel_position[1], channel_position[2], channel_position[3]};
  const auto files = out.files;
  auto read = formats.read;
  // Captures copies, so it stays usable after the returned struct is moved and the caller's
  // channel array is gone.
  out.project.loader = [files, order4, read](const Layer& layer, int32_t number) {
    std::string error;
    // Works without a search because numbers have no gaps: with first_image 3, number 5 is entry
    // 2. The number must lie within the layer's range.
    const auto& file = files[static_cast<size_t>(layer.id - 1)][static_cast<size_t>(number - layer.first_image)];
    auto image = read(file, order4.data(), error);
    if (!image) {
      std::fprintf(stderr, "hostsim: %s; showing an empty image\n", error.c_str());
      return Image{};
    }
    return std::move(*image);
  };
  return out;
}

std::string save_project_folder(const Project& project, const ProjectFolder& source, const std::string& dir,
                                const int8_t channel_position[4], const ImageFormats& formats,
                                const std::string& extension) {
  const fs::path target(dir);
  // Everything is built in a sibling folder and renamed at the end, so the target name appears
  // only once the content is written. A leftover from an earlier failed save is removed first.
  const fs::path temporary = target.parent_path() / (target.filename().string() + ".partial");
  std::error_code ec;
  fs::remove_all(temporary, ec);
  if (fs::exists(target, ec)) return "will not replace the existing " + dir;
  fs::create_directories(temporary, ec);
  if (ec) return "cannot create " + temporary.string() + ": " + ec.message();
  std::ofstream layers(temporary / "layers");
  for (size_t l = 0; l < project.layers.size(); ++l) {
    const Layer& layer = project.layers[l];
    layers << layer.name << "\n";
    const fs::path folder = temporary / layer.name;
    fs::create_directories(folder, ec);
    for (size_t i = 0; i < layer.images.size(); ++i) {
      // Pairs by position: the project must hold its layers and images in the order in which they
      // were opened.
      const fs::path original = source.files[l][i];
      const ImageSlot& slot = layer.images[i];
      if (!slot.changed) {
        fs::copy_file(original, folder / original.filename(), ec);
        if (ec) return "cannot copy " + original.string() + ": " + ec.message();
        continue;
      }
      std::string error;
      // The stem is kept, so the picture has the same number when the folder is opened again.
      const fs::path file = folder / (original.stem().string() + "." + extension);
      if (!formats.write_rgba(file.string(), *slot.content, channel_position, error)) return error;
    }
  }
  // Closing flushes what is still buffered, so the check after it also catches a late write
  // failure.
  layers.close();
  if (!layers) return "cannot write " + (temporary / "layers").string();
  fs::rename(temporary, target, ec);
  if (ec) return "cannot rename " + temporary.string() + " to " + dir + ": " + ec.message();
  return {};
}

}  // namespace hostsim
