// Opcodes of the host's call-back and the sub-operations of the panel opcode,
// each with the words of its block in order.
#pragma once

#include <cstdint>

enum HostOpcode : int32_t {
  kOpMessage = 134,         // text
  kOpAskChoice = 135,       // question, first label, second label
  kOpAskNumber = 136,       // prompt, int32_t* value, minimum, maximum
  kOpUpdateRect = 138,      // x0, y0, x1, y1 (corners included)
  kOpCommand = 139,         // command, answer buffer or null
  kOpPutBlock = 141,        // pixels, x, y, width, height, word5, word6
  kOpOpenRequester = 228,   // width, height, x, y, flags, title
  kOpCloseRequester = 229,  // requester
  kOpRequester = 230,       // sub-operation, requester, ...
  kOpReqPutImage = 232,     // pixels, x, y, width, height, word5, requester (requester last)
  kOpWriteSetting = 728,    // section, key, value, 0, 0
  kOpReadSetting = 729,     // section, key, buffer, default, max_length
};

enum RequesterSubOp : int32_t {
  kSubAddControl = 10,  // 10, requester, x, y, width, height, id, kind, word8
  kSubSetHelp = 13,     // 13, requester, id, text
  kSubPrint = 20,       // 20, requester, text, x, y, word5, word6, word7 (text before position)
  kSubDrawLine = 22,    // 22, requester, X1, Y1, X2, Y2 (16.16), word6, word7, word8, colour,
                        //     word10, word11, word12, word13
};

// Number of words each block carries; the host reads no word beyond these.
constexpr int kWordsMessage = 1;
constexpr int kWordsAskChoice = 3;
constexpr int kWordsAskNumber = 4;
constexpr int kWordsUpdateRect = 4;
constexpr int kWordsCommand = 2;
constexpr int kWordsPutBlock = 7;
constexpr int kWordsOpenRequester = 6;
constexpr int kWordsCloseRequester = 1;
constexpr int kWordsAddControl = 9;
constexpr int kWordsSetHelp = 4;
constexpr int kWordsPrint = 8;
constexpr int kWordsDrawLine = 14;
constexpr int kWordsReqPutImage = 7;
constexpr int kWordsWriteSetting = 5;
constexpr int kWordsReadSetting = 5;
