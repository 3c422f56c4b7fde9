// Reads a fuzzer's input as a stream of choices; past its end every read is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct FuzzBytes {
  const uint8_t* data;
  size_t size;

  bool empty() const { return size == 0; }
  uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  bool flag() { return (byte() & 1) != 0; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return v;
  }
  int32_t i32() {
    const uint32_t u = u32();
    int32_t v;
    std::memcpy(&v, &u, sizeof v);
    return v;
  }
  // A number that is small most of the time, any 32-bit value sometimes.
  int32_t number() {
    const uint8_t kind = byte();
    if (kind < 200) return static_cast<int32_t>(kind) - 40;
    return i32();
  }
  // A text of any bytes but NUL: a length byte (255: a long one), then the bytes.
  std::string text(size_t longest) {
    size_t n = byte();
    if (n == 255) n = (static_cast<size_t>(byte()) << 8 | byte()) % (longest + 1);
    std::string out;
    for (size_t i = 0; i < n && !empty(); ++i) {
      const char c = static_cast<char>(byte());
      out += c == '\0' ? 'x' : c;
    }
    // A long text is padded rather than read, so that short inputs reach it.
    if (n > out.size() && n > 200) out.append(n - out.size(), 'L');
    return out;
  }
};
