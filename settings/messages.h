// Every text the plug-in shows or sends, one row a message, one text a
// language in the order English, French. Texts are Windows-1252 bytes.
#pragma once

#include <cstdint>

enum MessageRow : int32_t {
  MSG_HELP_HIGH_CLIP = 0,
  MSG_HELP_SHIFT_CLIPS = 1,
  MSG_HELP_LOW_CLIP = 2,
  MSG_HELP_INVERT = 3,
  MSG_HELP_LAYER_UP = 4,
  MSG_HELP_LAYER_DOWN = 5,
  MSG_HELP_PREV_IMAGE = 6,
  MSG_HELP_NEXT_IMAGE = 7,
  MSG_HELP_SAVE = 8,
  MSG_HELP_WRITE = 9,
  MSG_REQ_FILE = 10,
  MSG_ASK_WRITE = 11,
  MSG_YES = 12,
  MSG_NO = 13,
  MSG_ASK_FIRST = 14,
  MSG_ASK_LAST = 15,
  MSG_ASK_NUMBERING = 16,
  MSG_RELATIVE = 17,
  MSG_ABSOLUTE = 18,
  MSG_ABOUT = 19,
  MSG_COUNT
};

// The languages each row holds.
constexpr int32_t kMessageLanguages = 2;

// The table, flat: row r in language l (from 1) is entry r * kMessageLanguages + l - 1.
extern const char* const MessageTable[MSG_COUNT * kMessageLanguages];
