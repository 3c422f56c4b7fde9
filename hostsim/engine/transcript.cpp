/*
 * Turns calls, steps, warnings and violations into JSON records and writes them as lines. The
 * record functions only build objects; call_record has the argument names picked by c.op, so the
 * order of a name list must match the order in which the call holds its words. TranscriptFile
 * keeps the first error it meets, skips the writes after it and reports it from finish(), which
 * has to be called for a regular file to get its final name.
 */
#include "hostsim/engine/transcript.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "hostsim/base/cp1252.h"
#include "hostsim/files/file_io.h"

namespace hostsim {

namespace {

// A text as the reader gets it: decoded from Windows-1252, with the bytes
// beside it in hexadecimal where the decoding cannot give them back.
void put_text(Record& into, const std::string& name, const std::string& bytes) {
  bool exact = true;
  into[name] = utf8_from_cp1252(bytes, exact);
  if (!exact) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
      // The cast keeps bytes above 127 from becoming negative indexes where char is signed; byte
      // 0xE9 gives e, then 9.
      hex += kDigits[static_cast<unsigned char>(c) >> 4];
      hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    into[name + "_bytes"] = hex;
  }
}

// The integer words of a call under their names, in the call's order.
void put_numbers(Record& into, const Call& call, std::initializer_list<const char*> names) {
  size_t i = 0;
  for (const char* name : names) {
    // A call holding fewer words leaves the later names out of the record instead of reading past
    // the end.
    if (i < call.args.size()) into[name] = call.args[i];
    ++i;
  }
}

void put_texts(Record& into, const Call& call, std::initializer_list<const char*> names) {
  size_t i = 0;
  for (const char* name : names) {
    if (i < call.texts.size()) put_text(into, name, call.texts[i]);
    ++i;
  }
}

// A 16.16 word as its coordinate and as the word itself.
void put_fixed(Record& into, const char* name, int64_t word) {
  // The word 98304 gives 1.5.
  into[name] = static_cast<double>(word) / 65536.0;
  into[std::string(name) + "_word"] = word;
}

Record arguments_of(const Call& c) {
  Record args = Record::object();
  const std::string& op = c.op;
  if (op == "host_message") {
    put_texts(args, c, {"text"});
  } else if (op == "host_ask_choice") {
    put_texts(args, c, {"question", "first", "second"});
  } else if (op == "host_ask_number") {
    put_texts(args, c, {"prompt"});
    put_numbers(args, c, {"proposed", "minimum", "maximum"});
  } else if (op == "host_update_rect") {
    put_numbers(args, c, {"x0", "y0", "x1", "y1"});
  } else if (op == "host_command") {
    put_texts(args, c, {"command"});
    args["wants_answer"] = !c.args.empty() && c.args[0] != 0;
  } else if (op == "host_put_block") {
    const PutBlockRun& r = c.run;
    char checksum[24];
    // Sixteen hexadecimal digits in a string, since a JSON reader that keeps numbers as doubles
    // would round a value above 2^53.
    std::snprintf(checksum, sizeof checksum, "%016llx", static_cast<unsigned long long>(r.checksum));
    args["count"] = r.count;
    args["box"] = {r.min_x, r.min_y, r.max_x, r.max_y};
    args["unit_blocks"] = r.unit_blocks;
    args["row_order"] = r.row_order;
    args["checksum"] = checksum;
  } else if (op == "host_open_requester") {
    put_numbers(args, c, {"width", "height", "x", "y", "flags"});
    put_texts(args, c, {"title"});
  } else if (op == "req_add_control") {
    put_numbers(args, c, {"x", "y", "width", "height", "id", "kind", "word8"});
  } else if (op == "req_set_help") {
    put_numbers(args, c, {"id"});
    put_texts(args, c, {"text"});
  } else if (op == "req_print") {
    put_texts(args, c, {"text"});
    put_numbers(args, c, {"x", "y", "word5", "word6", "word7"});
  } else if (op == "req_draw_line") {
    const char* fixed[] = {"x1", "y1", "x2", "y2"};
    for (size_t i = 0; i < 4 && i < c.args.size(); ++i) put_fixed(args, fixed[i], c.args[i]);
    const char* words[] = {"word6", "word7", "word8", "colour", "word10", "word11", "word12", "word13"};
    // Arguments 4 to 11 take these names in turn, so i == 7 is colour, the one put as unsigned: -1
    // is written as 4294967295.
    for (size_t i = 4; i < c.args.size() && i - 4 < 8; ++i)
      args[words[i - 4]] = i == 7 ? static_cast<int64_t>(static_cast<uint32_t>(c.args[i])) : c.args[i];
  } else if (op == "req_put_image") {
    put_numbers(args, c, {"x", "y", "width", "height", "word5", "checksum"});
  } else if (op == "host_write_setting") {
    put_texts(args, c, {"section", "key", "value"});
    put_numbers(args, c, {"word3", "word4"});
  } else if (op == "host_read_setting") {
    put_texts(args, c, {"section", "key", "default"});
    put_numbers(args, c, {"max_length"});
  } else if (op == "unknown") {
    put_numbers(args, c, {"opcode", "sub_operation"});
  }
  // An op with no branch above gives {}, not null, because args starts as an object.
  return args;
}

}  // namespace

Record call_record(const Call& c, size_t index, int line) {
  Record r;
  r["record"] = "call";
  r["index"] = index;
  r["line"] = line;
  r["op"] = c.op;
  r["args"] = arguments_of(c);
  // What the user or the host answered, in one place for every operation.
  if (c.op == "host_ask_choice") {
    r["answer"] = c.result;
  } else if (c.op == "host_ask_number") {
    // An empty answer becomes null; any other must begin with a number, as stoll throws on other
    // text.
    r["answer"] = c.answer.empty() ? Record() : Record(std::stoll(c.answer));
  } else if (c.op == "host_command") {
    // The same test as wants_answer: null says that no answer was asked for, an empty string that
    // the answer was empty.
    if (!c.args.empty() && c.args[0] != 0) {
      put_text(r, "answer", c.answer);
    } else {
      r["answer"] = nullptr;
    }
  } else if (c.op == "host_read_setting") {
    put_text(r, "answer", c.answer);
  } else {
    r["answer"] = nullptr;
  }
  r["result"] = c.result;
  return r;
}

Record step_record(int line, const std::string& text, const std::string& result) {
  Record r;
  r["record"] = "step";
  r["line"] = line;
  put_text(r, "text", text);
  // The key is left out when there is no result; otherwise the text must begin with an integer, or
  // stoi throws.
  if (!result.empty()) r["result"] = std::stoi(result);
  return r;
}

Record warning_record(int line, const std::string& text) {
  Record r;
  r["record"] = "warning";
  r["line"] = line;
  put_text(r, "text", text);
  return r;
}

Record violation_record(int line, const Violation& v) {
  Record r;
  r["record"] = "violation";
  r["line"] = line;
  r["call"] = v.call_index;
  r["kind"] = kind_name(v.kind);
  put_text(r, "text", v.what);
  return r;
}

TranscriptFile::TranscriptFile(const std::string& path) : path_(path) {
#if !defined(_WIN32)
  struct stat info {};
  // A path that does not exist yet fails stat and counts as a regular file, so it gets a .partial.
  const bool device = ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
#else
  const bool device = false;
#endif
  partial_ = device ? path : path + ".partial";
  file_ = std::fopen(partial_.c_str(), "wb");
  if (file_ == nullptr) error_ = {"", "cannot write " + partial_ + ": " + std::strerror(errno)};
}

TranscriptFile::~TranscriptFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void TranscriptFile::write(const Record& record) {
  if (file_ == nullptr || error_) return;
  // dump escapes line breaks inside strings, so a record stays on one line; replace puts U+FFFD
  // for invalid UTF-8, where the default would throw.
  const std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0)
    error_ = {"", "cannot write " + partial_ + ": " + std::strerror(errno)};
}

Problem TranscriptFile::finish() {
  if (file_ != nullptr) {
    // fclose can still report a failed write, so its result counts too, but an earlier error is
    // kept.
    if (std::fclose(file_) != 0 && !error_) error_ = {"", "cannot write " + partial_ + ": " + std::strerror(errno)};
    file_ = nullptr;
  }
  // A device was written straight into: there is nothing to rename, and the removal below must not
  // reach it.
  if (partial_ == path_) return error_;
  // Synced before the rename, so that the final name does not point at data the disk has yet to
  // receive.
  if (!error_) error_ = sync_file(partial_);
  if (!error_) return replace_with(partial_, path_);
  std::error_code ec;
  std::filesystem::remove(partial_, ec);
  return error_;
}

}  // namespace hostsim
