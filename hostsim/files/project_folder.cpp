#include "hostsim/files/project_folder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "hostsim/files/file_io.h"
#include "hostsim/files/kept_images.h"

namespace fs = std::filesystem;

namespace hostsim {

namespace {

// A file of a sequence: its number (the last run of digits in its name
// without the extension, a minus before it included) and what stands around it.
struct Numbered {
  std::string prefix, suffix;  // the name around the number, the extension left out
  std::string extension;
  size_t digits = 0;
  int32_t number = 0;
};

std::optional<Numbered> numbered(const fs::path& file) {
  const std::string stem = file.stem().string();
  size_t end = stem.find_last_of("0123456789");
  if (end == std::string::npos) return std::nullopt;
  size_t begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(stem[begin - 1]))) --begin;
  if (end - begin >= 9) return std::nullopt;
  const size_t negative = begin > 0 && stem[begin - 1] == '-' ? 1 : 0;
  Numbered n;
  n.prefix = stem.substr(0, begin - negative);
  n.suffix = stem.substr(end + 1);
  n.extension = file.extension().string();
  n.digits = end - begin + 1;
  n.number = static_cast<int32_t>(std::stol(stem.substr(begin - negative, end - begin + 1 + negative)));
  return n;
}

struct Sequence {
  std::string pattern;                   // e.g. "frame.####.png"; ".*" when the formats differ
  std::string prefix;                    // the name before the number, "frame."
  std::map<int32_t, std::string> files;  // by number
};

// The largest sequence of image files in folder; every other file is noted.
// Sets problem for two files of the sequence with one number.
Sequence sequence_in(const fs::path& folder, std::vector<std::string>& notes, Problem& problem) {
  std::map<std::pair<std::string, std::string>, Sequence> sequences;
  std::vector<std::string> loose;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    if (name[0] == '.' || name == "layers") continue;
    const auto n = numbered(entry.path());
    if (!n) {
      loose.push_back(entry.path().string());
      continue;
    }
    // One sequence may mix formats: only the name around the number tells.
    Sequence& s = sequences[{n->prefix, n->suffix}];
    const std::string pattern = n->prefix + std::string(n->digits, '#') + n->suffix;
    s.prefix = n->prefix;
    if (s.pattern.empty()) s.pattern = pattern + n->extension;
    else if (s.pattern != pattern + n->extension) s.pattern = pattern + ".*";
    if (!s.files.emplace(n->number, entry.path().string()).second) {
      problem = {"", "two images numbered " + std::to_string(n->number) + " in " + folder.string()};
      return {};
    }
  }
  if (sequences.empty()) return {};
  auto largest = sequences.begin();
  for (auto it = sequences.begin(); it != sequences.end(); ++it)
    if (it->second.files.size() > largest->second.files.size()) largest = it;
  for (const auto& [key, s] : sequences)
    if (&s != &largest->second)
      for (const auto& [number, file] : s.files) loose.push_back(file);
  std::sort(loose.begin(), loose.end());
  for (const std::string& file : loose)
    notes.push_back(file + " is not part of the sequence " + largest->second.pattern + ": left out");
  return largest->second;
}

bool has_white_space(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// A name as it can be shown on one line: bytes below 32 as \xNN.
std::string shown(const std::string& name) {
  std::string out;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

// A layer's name is joined to paths when the project is read and when it is
// saved, and travels in the host's layer descriptions: it must be one plain
// folder name of the project. Empty when it is; else what is wrong.
std::string layer_name_problem(const std::string& name) {
  if (name.find('\0') != std::string::npos) return "has a NUL byte in it";
  if (name == "." || name == "..") return "names no folder inside the project";
  if (name.find_first_of("/\\") != std::string::npos) return "is not a plain folder name (it has a separator in it)";
  if (has_white_space(name)) return "has white space in it";
  return {};
}

struct ListedLayer {
  std::string name;
  int line = 0;  // in the layers file; 0 when the layers come from the folders' names
};

// The layers in stack order, from the file "layers" or else by name; sets
// problem, naming the file and line, for a name that cannot be a layer.
std::vector<ListedLayer> list_layers(const std::string& dir, Problem& problem) {
  std::vector<ListedLayer> order;
  const fs::path list_file = fs::path(dir) / "layers";
  std::error_code ec;
  if (std::ifstream list(list_file, std::ios::binary); list) {
    std::map<std::string, int> seen;
    int number = 0;
    for (std::string line; std::getline(list, line);) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      const std::string where = list_file.string() + ":" + std::to_string(number) + ": ";
      if (const std::string wrong = layer_name_problem(line); !wrong.empty()) {
        problem = {"", where + "the layer name '" + shown(line) + "' " + wrong};
        return {};
      }
      if (auto [it, fresh] = seen.emplace(line, number); !fresh) {
        problem = {
            "", where + "the layer '" + line + "' is listed twice (first on line " + std::to_string(it->second) + ")"};
        return {};
      }
      if (!fs::is_directory(fs::path(dir) / line, ec)) {
        problem = {"", where + "the layer folder " + (fs::path(dir) / line).string() + " does not exist"};
        return {};
      }
      order.push_back({line, number});
    }
    return order;
  }
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_directory()) order.push_back({entry.path().filename().string(), 0});
  std::sort(order.begin(), order.end(), [](const ListedLayer& a, const ListedLayer& b) { return a.name < b.name; });
  for (const ListedLayer& layer : order) {
    if (has_white_space(layer.name)) {
      problem = {"", "the layer name '" + shown(layer.name) + "' in " + dir + " has white space in it"};
      return {};
    }
  }
  return order;
}

}  // namespace

namespace {

std::vector<int32_t> keys_of(const std::map<int32_t, std::string>& images) {
  std::vector<int32_t> keys;
  for (const auto& [number, file] : images) keys.push_back(number);
  return keys;
}

// The frames of a sequence a layer takes: all of them, or those of the
// scope's range; empty, with out.error set, when any between its first and
// last is missing.
std::map<int32_t, std::string> frames_taken(const std::map<int32_t, std::string>& images, const FolderScope& scope,
                                            const fs::path& folder, ProjectFolder& out) {
  if (images.empty()) return images;
  const int32_t first = scope.frames ? scope.frames->first : images.begin()->first;
  const int32_t last = scope.frames ? scope.frames->second : images.rbegin()->first;
  std::map<int32_t, std::string> taken;
  std::vector<int32_t> missing;
  for (int64_t n = first; n <= last; ++n) {
    const auto it = images.find(static_cast<int32_t>(n));
    if (it == images.end()) missing.push_back(static_cast<int32_t>(n));
    else taken.insert(*it);
  }
  if (missing.empty()) return taken;
  if (scope.gaps_kept) {
    for (const int32_t n : missing) taken.emplace(n, std::string());
    return taken;
  }
  if (!scope.frames) {
    out.error.reason = "image " + std::to_string(missing.front()) + " is missing in " + folder.string();
  } else {
    out.error.reason = std::string(missing.size() == 1 ? "frame " : "frames ") + number_ranges(missing) +
                       (missing.size() == 1 ? " is" : " are") + " missing in " + folder.string() + " (it holds " +
                       number_ranges(keys_of(images)) + ")";
  }
  return {};
}

// The layer at position of the folder, its images numbered without a gap;
// false with out.error set when it has none, or a gap.
bool add_layer(const fs::path& folder, const std::string& name, size_t position, bool frames_only,
               const std::string& dir, const FolderScope& scope, ProjectFolder& out) {
  const Sequence sequence = sequence_in(folder, out.notes, out.error);
  if (out.error) return false;
  if (sequence.files.empty()) {
    out.error.reason = frames_only ? "the project " + dir +
                                         " has neither layer folders nor numbered frames: give a folder of frames "
                                         "(frame.0001.png, ...) or one folder of them per layer"
                                   : "the layer folder " + folder.string() + " has no numbered images";
    return false;
  }
  const std::map<int32_t, std::string> images = frames_taken(sequence.files, scope, folder, out);
  if (out.error) return false;
  Layer layer;
  layer.id = static_cast<int32_t>(position + 1);
  layer.name = name;
  layer.first_image = images.begin()->first;
  std::vector<std::string> files;
  for (const auto& [number, file] : images) {
    files.push_back(file);
    layer.images.push_back(ImageSlot{});
  }
  out.project.layers.push_back(std::move(layer));
  out.files.push_back(std::move(files));
  out.patterns.push_back(sequence.pattern);
  out.prefixes.push_back(sequence.prefix);
  return true;
}

// A range is walked forward: the images after index are read while the
// plug-in works on this one, as many as the reader takes; those kept are not.
void offer_next(const std::vector<std::string>& layer_files, size_t layer, size_t index, const ImageStore& store,
                const ChannelOrder& channels, const ReadChoice& choice, const KeptImages& kept) {
  BackgroundWriter* background = store.background();
  constexpr size_t kOffered = 8;
  for (size_t next = index + 1; background && next < std::min(layer_files.size(), index + 1 + kOffered); ++next)
    if (!is_kept(kept, {layer, next})) background->read_ahead(layer_files[next], channels, choice);
}

KeptImages::Key kept_key(const Layer& layer, int32_t number) {
  return {static_cast<size_t>(layer.id - 1), static_cast<size_t>(number - layer.first_image)};
}

// Reads an image of the project when it is shown, or takes it from those
// kept, and offers the reader the images after it. A file without alpha is
// told once a layer: the host shows it opaque.
std::function<Image(const Layer&, int32_t)> project_loader(const ProjectFolder& folder, const ChannelOrder& channels,
                                                           const ImageStore& formats, const FolderScope& scope,
                                                           ImageNotices notices, std::shared_ptr<KeptImages> kept) {
  auto told_opaque = std::make_shared<std::vector<bool>>(folder.files.size(), false);
  return [files = folder.files, channels, store = &formats, choice = scope.choice, notices, told_opaque, kept](
             const Layer& layer, int32_t number) {
    if (notices.stopping && notices.stopping()) return Image{};
    const auto [l, index] = kept_key(layer, number);
    const auto& layer_files = files[l];
    if (std::optional<Image> known = take_kept(*kept, {l, index})) {
      offer_next(layer_files, l, index, *store, channels, choice, *kept);
      return std::move(*known);
    }
    Problem problem;
    ImageFacts facts;
    // The next ones offered first: they are read while this one is.
    offer_next(layer_files, l, index, *store, channels, choice, *kept);
    auto image = store->read(layer_files[index], channels, choice, &facts, problem);
    if (!image) {
      if (notices.unreadable) notices.unreadable(layer, number, problem);
      return Image{};
    }
    if (!facts.has_alpha && !(*told_opaque)[l] && notices.warning) {
      (*told_opaque)[l] = true;
      notices.warning({layer_files[index], "has no alpha channel: the host shows it opaque, as every image of layer " +
                                               layer.name + " without one"});
    }
    return std::move(*image);
  };
}

}  // namespace

ProjectFolder open_project_folder(const std::string& dir, const ChannelOrder& channel_position,
                                  const ImageStore& formats, ImageNotices notices, const FolderScope& scope) {
  ProjectFolder out;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    out.error.reason = "the project " + dir + " is not a folder";
    return out;
  }
  std::vector<ListedLayer> order = list_layers(dir, out.error);
  if (out.error) return out;
  // Frames straight in the folder, and no layer folders: one layer, named
  // after the folder as far as a layer name allows.
  bool frames_only = false;
  if (order.empty()) {
    std::string name = fs::path(dir).lexically_normal().filename().string();
    if (name.empty()) name = fs::path(dir).lexically_normal().parent_path().filename().string();
    if (name.empty() || !layer_name_problem(name).empty()) name = "frames";
    order.push_back({name, 0});
    frames_only = true;
  }
  if (scope.top_layer_only) order.resize(1);
  for (size_t position = 0; position < order.size(); ++position) {
    const fs::path folder = frames_only ? fs::path(dir) : fs::path(dir) / order[position].name;
    if (!add_layer(folder, order[position].name, position, frames_only, dir, scope, out)) return out;
  }
  out.project.current_image = out.project.layers[0].first_image;
  // What the host lets go unchanged is kept, up to the budget, and taken
  // from there the next time it is shown.
  auto kept = std::make_shared<KeptImages>();
  kept->budget = scope.kept_bytes;
  out.project.loader = project_loader(out, channel_position, formats, scope, std::move(notices), kept);
  // Those not kept go back to the store.
  out.project.unloader = [kept, store = &formats](const Layer& layer, int32_t number, Image&& content) {
    if (!keep_image(*kept, kept_key(layer, number), std::move(content))) store->recycle(std::move(content));
  };
  return out;
}

namespace {

// Writes the project into folder, which is new and hostsim's own.
Problem write_project_into(const fs::path& folder, const Project& project, const ProjectFolder& source,
                           const ChannelOrder& channel_position, const ImageStore& formats,
                           const std::string& extension) {
  std::string list;
  std::error_code ec;
  for (size_t l = 0; l < project.layers.size(); ++l) {
    const Layer& layer = project.layers[l];
    list += layer.name + "\n";
    const fs::path layer_folder = folder / layer.name;
    if (!fs::create_directory(layer_folder, ec))
      return {"", "cannot create " + layer_folder.string() + ": " + ec.message()};
    for (size_t i = 0; i < layer.images.size(); ++i) {
      const fs::path original = source.files[l][i];
      const ImageSlot& slot = layer.images[i];
      if (!slot.changed) {
        // Byte for byte: depth, layout and metadata as they were, readable or not.
        const fs::path copy = layer_folder / original.filename();
        if (!fs::copy_file(original, copy, ec)) return {"", "cannot copy " + original.string() + ": " + ec.message()};
        if (Problem p = sync_file(copy.string())) return p;
        continue;
      }
      // A changed image keeps its name and format where that format can be
      // written, else takes the image mode's.
      const std::string own = original.extension().string();
      const bool keeps_format = own.size() > 1 && formats.can_write(own.substr(1));
      const fs::path file =
          layer_folder / (keeps_format ? original.filename().string() : original.stem().string() + "." + extension);
      if (Problem p = formats.write_like(file.string(), *slot.content, channel_position, original.string())) return p;
    }
  }
  return write_file_atomically((folder / "layers").string(), list);
}

}  // namespace

Problem save_project_folder(const Project& project, const ProjectFolder& source, const std::string& dir,
                            const ChannelOrder& channel_position, const ImageStore& formats,
                            const std::string& extension) {
  // "out/" names the folder out: the trailing separator does not make it a parent.
  fs::path target = fs::path(dir).lexically_normal();
  if (!target.has_filename()) target = target.parent_path();
  if (target.empty() || !target.has_filename()) return {"", "--save-project " + dir + " names no folder to create"};
  // A target that is not there yet sets the status's error: that is no failure.
  std::error_code missing;
  if (fs::exists(fs::symlink_status(target, missing))) return {"", "will not replace the existing " + dir};
  std::error_code ec;
  if (target.has_parent_path() && (fs::create_directories(target.parent_path(), ec), ec))
    return {"", "cannot create " + target.parent_path().string() + ": " + ec.message()};
  Problem problem;
  const std::string temporary = make_temporary_folder_beside(target.string(), problem);
  if (temporary.empty()) return problem;
  problem = write_project_into(temporary, project, source, channel_position, formats, extension);
  if (!problem) {
    fs::rename(temporary, target, ec);
    if (ec) problem = {"", "cannot rename " + temporary + " to " + target.string() + ": " + ec.message()};
  }
  if (problem) fs::remove_all(temporary, ec);
  return problem;
}

std::string number_ranges(const std::vector<int32_t>& sorted) {
  std::string out;
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i;
    while (j + 1 < sorted.size() && static_cast<int64_t>(sorted[j + 1]) == static_cast<int64_t>(sorted[j]) + 1) ++j;
    out += (out.empty() ? "" : ", ") + std::to_string(sorted[i]) + (j > i ? "-" + std::to_string(sorted[j]) : "");
    i = j + 1;
  }
  return out;
}

}  // namespace hostsim
