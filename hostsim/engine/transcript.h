// The transcript of a run: one JSON object a line, in the order things
// happened, written and flushed as the run goes. docs/transcript.md
// describes every record.
#pragma once

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "hostsim/base/problem.h"
#include "hostsim/sim/call_log.h"
#include "hostsim/sim/violation.h"

namespace hostsim {

using Record = nlohmann::ordered_json;

// The record of call number index, made while the session line line ran
// (0 outside any step).
Record call_record(const Call& call, size_t index, int line);

Record step_record(int line, const std::string& text, const std::string& result);
Record warning_record(int line, const std::string& text);
Record violation_record(int line, const Violation& violation);

// Writes the records into PATH.partial, each line flushed to the system as
// it is written, and gives the file its name when the run ends: a run that
// dies leaves PATH.partial with every record up to then, and never a cut
// file under PATH. A device or a pipe (/dev/stdout) is written straight into.
class TranscriptFile {
 public:
  explicit TranscriptFile(const std::string& path);
  ~TranscriptFile();
  TranscriptFile(const TranscriptFile&) = delete;
  TranscriptFile& operator=(const TranscriptFile&) = delete;

  void write(const Record& record);
  // Closes and renames; returns the first problem (naming the file), or none.
  // After an error the partial file is removed.
  Problem finish();

 private:
  std::string path_, partial_;
  std::FILE* file_ = nullptr;
  Problem error_;
};

}  // namespace hostsim
