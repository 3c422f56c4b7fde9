// A reporter that keeps every line a run tells, for a test to read.
#pragma once

#include <string>
#include <vector>

#include "hostsim/cli/terminal_reporter.h"

// Every line a run tells, kept for the test to read.
struct Told : hostsim::Reporter {
  std::vector<std::string> lines;
  std::vector<std::string> saved_files;
  void tell(Level level, const hostsim::Problem& p) override { lines.push_back(hostsim::terminal_line(level, p)); }
  void violation(const hostsim::Violation& v, bool lenient) override {
    lines.push_back(hostsim::violation_line(v, lenient));
  }
  void progress(const char*, int64_t, int64_t, const std::string&) override {}
  void end_progress() override {}
  void saved(const std::string& file) override { saved_files.push_back(file); }
  void finished(bool done, const std::string& summary) override {
    lines.push_back(hostsim::finished_line(done, summary));
  }
  bool says(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::string all() const {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }
};
