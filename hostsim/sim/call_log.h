// Every host call the plug-in made, in order, as values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostsim {

// A run of consecutive host_put_block calls, kept as one summary so that a
// preview of a large image stays cheap to record.
struct PutBlockRun {
  uint64_t count = 0;
  int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;  // bounding box of the blocks put
  bool unit_blocks = true;                             // every block 1 x 1 with words 5 and 6 zero
  bool row_order = true;                               // each block right after the one before, rows top to bottom
  int32_t last_x = 0, last_y = 0;
  // checksum_words over the destination pixels inside the box, row by row,
  // as the run left them: for a run in row order, the pixels put.
  uint64_t checksum = 0xcbf29ce484222325ull;
};

struct Call {
  std::string op;                  // the operation's name, e.g. "req_print"
  std::vector<int64_t> args;       // integer words, in the operation's parameter order
  std::vector<std::string> texts;  // texts passed, copied
  std::string answer;              // text written back (command answer, setting read)
  int32_t result = 0;              // the host's result
  PutBlockRun run;                 // for op "host_put_block" only
};

// One JSON object, no line break. Pointers and handles are not in a Call.
std::string to_json(const Call& call);

// Texts of calls whose op is op, in order.
std::vector<std::string> texts_of(const std::vector<Call>& calls, const std::string& op);

// The commands sent with host_command, in order.
std::vector<std::string> commands_of(const std::vector<Call>& calls);

// How many calls are op (a put-block run counts its blocks).
uint64_t count_of(const std::vector<Call>& calls, const std::string& op);

}  // namespace hostsim
