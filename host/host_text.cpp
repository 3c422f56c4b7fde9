/*
 * Converts, formats, compares and adds the values exchanged with the host, holding numbers at the
 * 32-bit limits.
 */
#include "host/host_text.h"

#include <cstdarg>
#include <cstdio>
#include <limits>

int32_t read_decimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  constexpr int64_t limit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Growth stops at the limit, so value stays below 22 thousand million and cannot overflow 64
    // bits, however many digits follow.
    if (value < limit) value = value * 10 + (*p - '0');
  }
  if (value > limit) value = limit;
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(value == limit ? limit - 1 : value);
}

std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up its argument list, so the writing pass needs a copy made
  // beforehand.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  // A formatting error gives a negative length and so an empty text.
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}

bool equal_ignoring_case(const char* a, const char* b) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (fold(*a) != fold(*b)) return false;
  // One text has ended here; they match only if both have.
  return *a == *b;
}

int32_t add_saturating(int32_t a, int64_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}
