/*
 * Writes recorded calls as one-line JSON and picks texts or counts out of a list of calls. to_json
 * appends piece by piece to a single string and sends each free text through append_json_string,
 * so quotes and control bytes cannot break the line. The picking functions walk the list in order
 * and compare the operation name exactly, letter case included.
 */
#include "hostsim/sim/call_log.h"

#include <cstdio>

namespace hostsim {

namespace {

// Texts are 8-bit Windows-1252: bytes outside ASCII are written as \u00XX so
// that the transcript is plain ASCII and each byte comes back as it was.
void append_json_string(std::string& out, const std::string& text) {
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

}  // namespace

std::string to_json(const Call& call) {
  std::string out = "{\"op\":";
  append_json_string(out, call.op);
  if (call.op == "host_put_block") {
    const PutBlockRun& r = call.run;
    char buffer[256];
    // As quoted hex the checksum keeps all 64 bits, which a reader holding numbers as doubles
    // would lose. This text also closes the object, so a run is written without args, texts or
    // result.
    std::snprintf(buffer, sizeof buffer,
                  ",\"count\":%llu,\"box\":[%d,%d,%d,%d],\"unit_blocks\":%s,\"row_order\":%s,"
                  "\"checksum\":\"%016llx\"}",
                  static_cast<unsigned long long>(r.count), r.min_x, r.min_y, r.max_x, r.max_y,
                  r.unit_blocks ? "true" : "false", r.row_order ? "true" : "false",
                  static_cast<unsigned long long>(r.checksum));
    return out + buffer;
  }
  out += ",\"args\":[";
  for (size_t i = 0; i < call.args.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(call.args[i]);
  }
  out += "],\"texts\":[";
  for (size_t i = 0; i < call.texts.size(); ++i) {
    if (i) out += ',';
    append_json_string(out, call.texts[i]);
  }
  out += "]";
  if (!call.answer.empty()) {
    out += ",\"answer\":";
    append_json_string(out, call.answer);
  }
  out += ",\"result\":" + std::to_string(call.result) + "}";
  return out;
}

std::vector<std::string> texts_of(const std::vector<Call>& calls, const std::string& op) {
  std::vector<std::string> out;
  for (const Call& c : calls)
    if (c.op == op)
      for (const std::string& t : c.texts) out.push_back(t);
  return out;
}

std::vector<std::string> commands_of(const std::vector<Call>& calls) { return texts_of(calls, "host_command"); }

uint64_t count_of(const std::vector<Call>& calls, const std::string& op) {
  uint64_t n = 0;
  for (const Call& c : calls)
    if (c.op == op) n += op == "host_put_block" ? c.run.count : 1;
  return n;
}

}  // namespace hostsim
