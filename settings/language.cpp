/*
 * Chooses a language from five host settings and looks messages up in the flat table.
 * select_language reads all five values first, then tries them in kTryOrder against the caller's
 * names; the position it returns counts from 1, as message_text expects.
 */
#include "settings/language.h"

#include <algorithm>
#include <cstring>

#include "host/host_ops.h"
#include "host/host_text.h"

int32_t language_count = 0;

const char* const kSupportedLanguages[2] = {"english",
                                            "fran\xE7"
                                            "ais"};

namespace {

constexpr int32_t kMaxLanguages = 4000;
constexpr int32_t kLanguageValueLength = 255;

struct Preference {
  const char* key;
  const char* default_value;
};

// In the order they are read.
constexpr Preference kPreferences[5] = {
    {"prefered", "english"},
    {"language1", "espa\xF1ol"},
    {"language0",
     "fran\xE7"
     "ais"},
    {"language2", "Deutsch"},
    {"language3", "Italiano"},
};

// The order of trying, as indices into kPreferences: prefered, language0..3.
constexpr int kTryOrder[5] = {0, 2, 1, 3, 4};

}  // namespace

int32_t find_language(const char* const* names, int32_t count, const char* wanted) {
  // Going down from the end, a name listed twice gives its higher position.
  for (int32_t i = count; i >= 1; --i)
    if (equal_ignoring_case(names[i - 1], wanted)) return i;
  return 0;
}

int32_t select_language(HostRecord& host, const char* const* names, int32_t count) {
  count = std::clamp(count, 0, kMaxLanguages);
  char values[5][kLanguageValueLength + 1];
  for (int i = 0; i < 5; ++i) {
    char buffer[kLanguageValueLength + 1] = {};
    host_read_setting(host, "multilanguage", kPreferences[i].key, buffer, kPreferences[i].default_value,
                      kLanguageValueLength);
    buffer[kLanguageValueLength] = '\0';
    std::memcpy(values[i], buffer, sizeof buffer);
  }
  int32_t result = 1;
  // With "Deutsch" preferred and the other keys at their defaults, the two supported names do not
  // match it; language0, "fran\xE7ais", is tried next and gives 2.
  for (int i : kTryOrder) {
    const int32_t found = find_language(names, count, values[i]);
    if (found != 0) {
      result = found;
      break;
    }
  }
  language_count = count;
  return result;
}

const char* message_text(int32_t row, int32_t language) {
  // A row outside the table falls back to row 0, so the index below stays within the array.
  if (row < 0 || row >= MSG_COUNT) row = 0;
  if (language < 1 || language > kMessageLanguages) language = 1;
  // Row 12 in language 2 is entry 12 * 2 + 2 - 1 = 25, "Oui".
  return MessageTable[row * kMessageLanguages + language - 1];
}
