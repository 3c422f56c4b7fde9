#include "hostsim/files/pack_bits.h"

#include <cstring>

namespace hostsim {

namespace {

constexpr size_t kMostBytes = 128;  // the longest run or literal one header holds

// How many bytes from at on equal bytes[at], up to limit: eight at a time
// through the long black and white runs.
size_t run_length(const uint8_t* bytes, size_t at, size_t limit) {
  const uint64_t spread = bytes[at] * 0x0101010101010101ull;
  size_t end = at + 1;
  while (end + 8 <= limit) {
    uint64_t word;
    std::memcpy(&word, bytes + end, 8);
    if (word != spread) break;
    end += 8;
  }
  while (end < limit && bytes[end] == bytes[at]) ++end;
  return end - at;
}

// Whether three equal bytes start at at: where a literal ends, as a run of
// three or more packs smaller than the literal carried on.
bool three_alike(const uint8_t* bytes, size_t at, size_t count) {
  return at + 2 < count && bytes[at] == bytes[at + 1] && bytes[at] == bytes[at + 2];
}

}  // namespace

void append_pack_bits(const uint8_t* bytes, size_t count, std::string& out) {
  out.reserve(out.size() + count + count / kMostBytes + 1);
  size_t at = 0;
  while (at < count) {
    const size_t limit = count - at < kMostBytes ? count : at + kMostBytes;
    const size_t run = run_length(bytes, at, limit);
    // A pair starts a literal: as a run it would save nothing there.
    if (run >= 3) {
      out.push_back(static_cast<char>(257 - run));
      out.push_back(static_cast<char>(bytes[at]));
      at += run;
      continue;
    }
    size_t end = at + 1;
    while (end < limit && !three_alike(bytes, end, count)) ++end;
    out.push_back(static_cast<char>(end - at - 1));
    out.append(reinterpret_cast<const char*>(bytes + at), end - at);
    at = end;
  }
}

}  // namespace hostsim
