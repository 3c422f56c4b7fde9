/*
 * Turns names that come from outside into paths below an output root, and checks the output folder
 * itself. One function rewrites a name component by component until it fits, another refuses a
 * name that doesn't fit, and the folder check compares resolved paths. Nothing here creates or
 * writes a file.
 */
#include "hostsim/files/saved_files.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace hostsim {

std::string saved_file_path(const std::string& root, const std::string& name, const std::string& extension) {
  std::filesystem::path out(root);
  std::string part;
  auto flush = [&]() {
    // "c:" becomes "c", so "c:\anim\f1" under "out" gives out/c/anim/f1. Left as "c:", a drive
    // would make /= on Windows replace the path built so far.
    if (part.size() == 2 && part[1] == ':') part.resize(1);
    if (!part.empty() && part != "." && part != "..") out /= part;
    part.clear();
  };
  for (char c : name) {
    if (c == '\\' || c == '/') flush();
    else part += c;
  }
  // The last component has no separator after it. The extension is then appended as text, so
  // "shot.0010" keeps its number.
  flush();
  return out.string() + "." + extension;
}

std::string snapshot_path(const std::string& out, const std::string& name, Problem& problem) {
  const fs::path relative(name);
  bool climbs = false;
  // Whole components are compared: "a/../b" is refused, "a..b" is not.
  for (const fs::path& part : relative) climbs = climbs || part == "..";
  if (name.empty() || relative.has_root_name() || relative.has_root_directory() || climbs) {
    problem = {"",
               "the snapshot file '" + name + "' is outside the output folder: name a path inside --out, without .."};
    return {};
  }
  return (fs::path(out) / relative).string();
}

namespace {

// Whether path is folder or lies inside it, both as the system resolves them.
bool inside(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  // Works for a folder not made yet: only the part that exists is resolved.
  const fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  auto pi = p.begin();
  // Going by component keeps "/a/show2" from counting as inside "/a/show".
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (fi->empty()) continue;  // the trailing separator of a folder
    if (pi == p.end() || *pi != *fi) return false;
  }
  return true;
}

}  // namespace

std::string out_folder_problem(const std::string& out, const std::string& project) {
  if (out.empty()) return "--out is empty: name the folder the files go to";
  std::error_code ec;
  if (fs::exists(out, ec) && !fs::is_directory(out, ec)) return "--out " + out + " is a file, not a folder";
  if (project.empty() || !inside(out, project)) return {};
  fs::path name = fs::path(project).lexically_normal();
  // "/a/show/" ends in an empty filename; its parent "/a/show" yields the suggestion
  // "/a/show-mattes".
  if (!name.has_filename()) name = name.parent_path();
  const fs::path sibling = name.parent_path() / (name.filename().string() + "-mattes");
  return "--out " + out + " is or lies inside the project " + project +
         ": saving there could replace its frames, and the next run would take the files for frames; use a folder "
         "beside it, such as " +
         sibling.string();
}

}  // namespace hostsim
