#include "hostsim/files/saved_files.h"

#include <filesystem>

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

}  // namespace hostsim
