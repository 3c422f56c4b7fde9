/*
 * Converts settings between INI text and a store of sections, keys and values, and keeps them in a
 * file. Reading is forgiving: SimpleIni takes what it can, while a separate line check decides
 * whether the text counts as damaged. Saving goes through a temporary file that is renamed over
 * the real one. Both directions share one configuration, so what is written is read back under the
 * same rules.
 */
#include "hostsim/app/settings_file.h"

// Values are 8-bit bytes: no character conversion.
#define SI_NO_CONVERSION
#include <SimpleIni.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hostsim {

namespace {

// Sections and keys are matched as the plug-in wrote them, letter case included.
using Ini = CSimpleIniCaseA;

void configure(Ini& ini) {
  ini.SetUnicode(false);   // values are bytes, not UTF-8
  ini.SetMultiKey(false);
  ini.SetMultiLine(true);  // a value with a line break survives
  ini.SetQuotes(true);     // and one with spaces at its ends
}

// Checks line by line what SimpleIni would pass over in silence: a NUL byte, a section without its
// closing bracket, a line with no key or no equals sign, or a multi-line value still open at the
// end. Empty text passes.
bool well_formed(const std::string& text) {
  if (text.find('\0') != std::string::npos) return false;
  std::istringstream in(text);
  std::string line;
  bool in_multiline = false;
  std::string end_tag;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (in_multiline) {
      if (line == end_tag) in_multiline = false;
      continue;
    }
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';' || line[first] == '#') continue;
    if (line[first] == '[') {
      if (line.find(']', first) == std::string::npos) return false;
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == first) return false;
    const size_t tag = line.find("<<<", eq);
    // Only a tag that comes first in the value opens a multi-line one. In "k = <<<END" both
    // searches give 4, so lines are skipped until one is exactly END; "k = a<<<b" stays a plain
    // value.
    if (tag != std::string::npos && line.find_first_not_of(" \t", eq + 1) == tag) {
      in_multiline = true;
      end_tag = line.substr(tag + 3);
    }
  }
  return !in_multiline;
}

}  // namespace

SettingsText parse_settings_text(const std::string& text) {
  SettingsText out;
  // SimpleIni reads up to a NUL byte: what stands before it is what can be read.
  Ini ini;
  configure(ini);
  ini.LoadData(text.c_str(), std::strlen(text.c_str()));
  Ini::TNamesDepend sections;
  ini.GetAllSections(sections);
  for (const auto& section : sections) {
    Ini::TNamesDepend keys;
    ini.GetAllKeys(section.pItem, keys);
    for (const auto& key : keys) {
      const char* value = ini.GetValue(section.pItem, key.pItem, "");
      out.store[section.pItem][key.pItem] = value ? value : "";
    }
  }
  out.damaged = !well_formed(text);
  return out;
}

SettingsLoad load_settings_file(const std::string& path) {
  SettingsLoad out;
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened, as on a first run, gives an empty store and no warning.
  if (!in) return out;
  std::stringstream buffer;
  buffer << in.rdbuf();
  SettingsText parsed = parse_settings_text(buffer.str());
  out.store = std::move(parsed.store);
  if (parsed.damaged) {
    const std::string aside = path + ".bad";
    std::error_code ec;
    // Moved away so that the next save does not overwrite the damaged text; an earlier .bad file
    // is replaced.
    std::filesystem::rename(path, aside, ec);
    out.warning = "the settings file " + path + " is damaged; " +
                  (ec ? "it could not be set aside (" + ec.message() + ")" : "set aside as " + aside) +
                  "; what could be read is kept, defaults fill the rest";
  }
  return out;
}

std::string save_settings_file(const std::string& path, const SettingsStore& store) {
  Ini ini;
  configure(ini);
  for (const auto& [section, keys] : store)
    for (const auto& [key, value] : keys) ini.SetValue(section.c_str(), key.c_str(), value.c_str());
  std::string text;
  if (ini.Save(text) < 0) return "cannot format the settings";
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot write the settings file " + temporary + ": " + std::strerror(errno);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = std::strerror(errno);
      ::close(fd);
      ::unlink(temporary.c_str());
      return "cannot write the settings file " + temporary + ": " + why;
    }
    // A write may take only part of the text, so the loop goes on from the first byte not yet
    // written.
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the real name on an
  // incomplete file.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(temporary.c_str());
    return "cannot write the settings file " + temporary + ": " + why;
  }
  // The rename swaps the file in one step: a reader finds the old settings or the new ones, never
  // a mixture.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(temporary.c_str());
    return "cannot replace the settings file " + path + ": " + why;
  }
  return {};
}

}  // namespace hostsim
