// Counting over eight pixels a word: a flag of 1 in each of a word's eight
// bytes, added up in the bytes (at most 255 words of flags, so that no byte
// overflows) and then summed. Plain integer arithmetic, the same on every
// target, whatever it vectorises.
#pragma once

#include <cstdint>
#include <cstring>

namespace hostsim {

constexpr uint64_t kByteOnes = 0x0101010101010101ull, kByteTops = 0x8080808080808080ull;
constexpr int kMostByteCounts = 255;  // words whose flags a word of counts holds

inline uint64_t word_at(const uint8_t* bytes) {
  uint64_t v;
  std::memcpy(&v, bytes, 8);
  return v;
}

// A 1 in each byte of v that is 0: a byte's top bit is set below when any of
// its bits is, without a carry into the next byte.
inline uint64_t zero_byte_flags(uint64_t v) {
  constexpr uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;
  return (~(((v & kLows) + kLows) | v) >> 7) & kByteOnes;
}

// A 1 in each byte of v whose top bit is set.
inline uint64_t top_bit_flags(uint64_t v) { return (v & kByteTops) >> 7; }

// The sum of a word's eight byte counts, through 16-bit pairs (eight counts
// of 255 pass a byte).
inline uint64_t byte_count_sum(uint64_t counts) {
  constexpr uint64_t kPairs = 0x00FF00FF00FF00FFull;
  const uint64_t pairs = (counts & kPairs) + ((counts >> 8) & kPairs);
  return (pairs * 0x0001000100010001ull) >> 48;
}

}  // namespace hostsim
