// The language of the texts, chosen from the host's language preferences.
#pragma once

#include <cstdint>

#include "host/host_record.h"
#include "settings/messages.h"

// The number of names given to the last select_language; 0 before the first.
extern int32_t language_count;

// The names both entry points offer, in order: index 1 English, 2 French.
extern const char* const kSupportedLanguages[2];

// The position (from 1) of wanted in names, scanning from the last name down
// and comparing the letters A to Z without regard to case; 0 when absent.
int32_t find_language(const char* const* names, int32_t count, const char* wanted);

// Reads the five preferences of the section "multilanguage" and returns the
// index of the first that names a supported language, or 1. Sets language_count.
int32_t select_language(HostRecord& host, const char* const* names, int32_t count);

// The row's text in the language; an index outside the table's languages
// gives the English text. The text lives as long as the library.
const char* message_text(int32_t row, int32_t language);
