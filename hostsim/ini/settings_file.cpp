#include "hostsim/ini/settings_file.h"

// Values are 8-bit bytes: no character conversion. The library's code is
// compiled here, from its header, so that every target gets it alike.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hostsim/files/file_io.h"

namespace hostsim {

namespace {

// Sections and keys are matched as the plug-in wrote them, letter case included.
using Ini = CSimpleIniCaseA;

void configure(Ini& ini) {
  ini.SetUnicode(false);  // values are bytes, not UTF-8
  ini.SetMultiKey(false);
  ini.SetMultiLine(true);  // a value with a line break survives
  ini.SetQuotes(true);     // and one with spaces at its ends
}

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
  if (!in) return out;
  std::stringstream buffer;
  buffer << in.rdbuf();
  SettingsText parsed = parse_settings_text(buffer.str());
  out.store = std::move(parsed.store);
  if (parsed.damaged) {
    const std::string aside = path + ".bad";
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    out.warning = "the settings file " + path + " is damaged; " +
                  (ec ? "it could not be set aside (" + ec.message() + ")" : "set aside as " + aside) +
                  "; what could be read is kept, defaults fill the rest";
  }
  return out;
}

Problem save_settings_file(const std::string& path, const SettingsStore& store) {
  Ini ini;
  configure(ini);
  for (const auto& [section, keys] : store)
    for (const auto& [key, value] : keys) ini.SetValue(section.c_str(), key.c_str(), value.c_str());
  std::string text;
  if (ini.Save(text) < 0) return {"", "cannot format the settings"};
  // Written where a link points: users keep one settings file and link it.
  return write_file_atomically(path, text, Links::kFollow);
}

SettingsFormat ini_settings_format() {
  SettingsFormat format;
  format.load = [](const std::string& path, Problem& warning) {
    SettingsLoad loaded = load_settings_file(path);
    warning = {"", loaded.warning};
    return loaded.store;
  };
  format.save = save_settings_file;
  return format;
}

}  // namespace hostsim
