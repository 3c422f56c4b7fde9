// Texts and numbers as they travel between the plug-in and the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The host's command answers never exceed this, NUL included.
constexpr std::size_t kMaxAnswerBytes = 8000;

// Room for any answer of the host's, so that an answer is read only within
// its buffer.
constexpr std::size_t kAnswerBufferSize = 8192;
static_assert(kAnswerBufferSize >= kMaxAnswerBytes);

// A decimal number read the way atoi reads it: white space skipped, an
// optional sign, digits up to the first other character; no number gives 0.
// Beyond the 32-bit range it saturates instead of being undefined.
int32_t read_decimal(const char* text);

// Formatted printing into a text sized to fit, however long the values.
[[gnu::format(printf, 1, 2)]] std::string format_text(const char* format, ...);

// Equal when the letters A to Z match their small forms and every other byte
// is the same.
bool equal_ignoring_case(const char* a, const char* b);

// Sum of two 32-bit values, held at the ends of the range instead of wrapping.
int32_t add_saturating(int32_t a, int64_t b);
