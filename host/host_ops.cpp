/*
 * Packs typed arguments into the word blocks the host understands and sends them through the
 * single call-back in its record. The opcode tells the host how to read a block, so the order of
 * the words is the contract, and the typed parameters are what keeps callers from mixing it up.
 * Panel operations that share one opcode are told apart by a code in their first word.
 */
#include "host/host_ops.h"

#include "host/opcodes.h"

namespace {

// The cast drops type and const alike, so from here on only a word's place in the block says
// whether it is a pointer and whether the host may write through it.
HostWord word(const void* pointer) { return reinterpret_cast<HostWord>(pointer); }

}  // namespace

// The record serves twice, as the place the call-back is found and as its first argument. The
// pointer is not tested, so the host must have filled it in before any function here runs.
int32_t host_call(HostRecord& host, int32_t opcode, HostWord* block) { return host.host_call(&host, opcode, block); }

int32_t host_message(HostRecord& host, const char* text) {
  // The constant fixes the block's length: one initialiser too many does not compile, but one too
  // few would quietly travel as 0.
  HostWord block[kWordsMessage] = {word(text)};
  return host_call(host, kOpMessage, block);
}

int32_t host_ask_choice(HostRecord& host, const char* question, const char* first_label, const char* second_label) {
  HostWord block[kWordsAskChoice] = {word(question), word(first_label), word(second_label)};
  return host_call(host, kOpAskChoice, block);
}

int32_t host_ask_number(HostRecord& host, const char* prompt, int32_t* value, int32_t minimum, int32_t maximum) {
  // The second word is the address of the number, not the number itself, so it must point at a
  // live int32_t throughout the call; the two bounds go by value.
  HostWord block[kWordsAskNumber] = {word(prompt), word(value), minimum, maximum};
  return host_call(host, kOpAskNumber, block);
}

int32_t host_update_rect(HostRecord& host, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  HostWord block[kWordsUpdateRect] = {x0, y0, x1, y1};
  return host_call(host, kOpUpdateRect, block);
}

int32_t update_whole_image(HostRecord& host) {
  // The far corner is included, hence the subtraction: a 640 x 480 image is reported as (0, 0) to
  // (639, 479).
  return host_update_rect(host, 0, 0, host.image_width - 1, host.image_height - 1);
}

int32_t host_command(HostRecord& host, const char* command, char* answer) {
  // No length travels with the answer's address, so the caller must bring room for the longest
  // answer; kAnswerBufferSize is meant for that. A null answer travels as 0.
  HostWord block[kWordsCommand] = {word(command), word(answer)};
  return host_call(host, kOpCommand, block);
}

int32_t host_put_block(HostRecord& host, const uint32_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t word5, int32_t word6) {
  // On a cache line of its own: the compiler stores the words in pairs, and
  // a pair that straddles a line, or a page, makes the host's reading of its
  // words wait until the store is done. Where the stack happened to lie, the
  // preview's call a pixel was up to three times slower.
  alignas(64) HostWord block[kWordsPutBlock] = {word(pixels), x, y, width, height, word5, word6};
  return host_call(host, kOpPutBlock, block);
}

int32_t host_open_requester(HostRecord& host, int32_t width, int32_t height, int32_t x, int32_t y, int32_t flags,
                            const char* title) {
  HostWord block[kWordsOpenRequester] = {width, height, x, y, flags, word(title)};
  return host_call(host, kOpOpenRequester, block);
}

int32_t host_close_requester(HostRecord& host, RequesterHandle requester) {
  HostWord block[kWordsCloseRequester] = {requester};
  return host_call(host, kOpCloseRequester, block);
}

int32_t req_add_control(HostRecord& host, RequesterHandle requester, int32_t x, int32_t y, int32_t width,
                        int32_t height, int32_t id, int32_t kind, int32_t word8) {
  // The code for the operation comes first and the panel's handle second, as in the other blocks
  // sent under kOpRequester.
  HostWord block[kWordsAddControl] = {kSubAddControl, requester, x, y, width, height, id, kind, word8};
  return host_call(host, kOpRequester, block);
}

int32_t req_set_help(HostRecord& host, RequesterHandle requester, int32_t id, const char* text) {
  HostWord block[kWordsSetHelp] = {kSubSetHelp, requester, id, word(text)};
  return host_call(host, kOpRequester, block);
}

int32_t req_print(HostRecord& host, RequesterHandle requester, int32_t x, int32_t y, const char* text, int32_t word5,
                  int32_t word6, int32_t word7) {
  HostWord block[kWordsPrint] = {kSubPrint, requester, word(text), x, y, word5, word6, word7};
  return host_call(host, kOpRequester, block);
}

// On a 64-bit build the colour is widened with its sign, so 0xFF000000 arrives with the upper half
// all ones; its low 32 bits are still the colour.
int32_t req_draw_line(HostRecord& host, RequesterHandle requester, double x1, double y1, double x2, double y2,
                      int32_t word6, int32_t word7, int32_t word8, uint32_t colour, int32_t word10, int32_t word11,
                      int32_t word12, int32_t word13) {
  // The colour word travels as its 32 bits, whatever the width of a block word.
  HostWord block[kWordsDrawLine] = {kSubDrawLine,
                                    requester,
                                    to_fixed_16_16(x1),
                                    to_fixed_16_16(y1),
                                    to_fixed_16_16(x2),
                                    to_fixed_16_16(y2),
                                    word6,
                                    word7,
                                    word8,
                                    static_cast<HostWord>(static_cast<int32_t>(colour)),
                                    word10,
                                    word11,
                                    word12,
                                    word13};
  return host_call(host, kOpRequester, block);
}

int32_t req_put_image(HostRecord& host, const uint32_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t word5, RequesterHandle requester) {
  // This operation has an opcode of its own, so no sub-operation code leads the block.
  HostWord block[kWordsReqPutImage] = {word(pixels), x, y, width, height, word5, requester};
  return host_call(host, kOpReqPutImage, block);
}

int32_t host_write_setting(HostRecord& host, const char* section, const char* key, const char* value) {
  // The last two words are sent as 0 for every setting; no caller can choose them.
  HostWord block[kWordsWriteSetting] = {word(section), word(key), word(value), 0, 0};
  return host_call(host, kOpWriteSetting, block);
}

int32_t host_read_setting(HostRecord& host, const char* section, const char* key, char* buffer,
                          const char* default_value, int32_t max_length) {
  // Here the host is told how much it may write, and the count leaves out the NUL: a limit of 300
  // needs a buffer of 301 bytes.
  HostWord block[kWordsReadSetting] = {word(section), word(key), word(buffer), word(default_value), max_length};
  return host_call(host, kOpReadSetting, block);
}

// 1.5 becomes 98304. The scaled value must fit in 32 bits, so c has to lie from -32768 up to, but
// not including, 32768; outside that the conversion is undefined.
int32_t to_fixed_16_16(double c) { return static_cast<int32_t>(c * 65536.0); }
