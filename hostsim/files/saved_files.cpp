#include "hostsim/files/saved_files.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace hostsim {

std::string saved_file_path(const std::string& root, const std::string& name, const std::string& extension) {
  std::filesystem::path out(root);
  std::string part;
  auto flush = [&]() {
    if (part.size() == 2 && part[1] == ':') part.resize(1);
    if (!part.empty() && part != "." && part != "..") out /= part;
    part.clear();
  };
  for (char c : name) {
    if (c == '\\' || c == '/') flush();
    else part += c;
  }
  flush();
  return out.string() + "." + extension;
}

std::string snapshot_path(const std::string& out, const std::string& name, std::string& error) {
  const fs::path relative(name);
  bool climbs = false;
  for (const fs::path& part : relative) climbs = climbs || part == "..";
  if (name.empty() || relative.has_root_name() || relative.has_root_directory() || climbs) {
    error = "the snapshot file '" + name + "' is outside the output folder: name a path inside --out, without ..";
    return {};
  }
  return (fs::path(out) / relative).string();
}

}  // namespace hostsim
