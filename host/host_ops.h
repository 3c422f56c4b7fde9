// One function per host operation. Each lays out its block on its own stack,
// calls the host's call-back with the record it was given and hands back the
// host's result unchanged. Texts passed in are only read during the call.
#pragma once

#include <cstdint>

#include "host/host_record.h"

// Forwards to the call-back in the record.
int32_t host_call(HostRecord& host, int32_t opcode, HostWord* block);

// Shows a message; "\n" starts a new line. Returns the host's result.
int32_t host_message(HostRecord& host, const char* text);

// Asks a question with two buttons: 1 for the first, 0 for the second.
int32_t host_ask_choice(HostRecord& host, const char* question, const char* first_label, const char* second_label);

// Asks for a number from minimum to maximum, proposing *value; the host leaves
// the user's number in *value.
int32_t host_ask_number(HostRecord& host, const char* prompt, int32_t* value, int32_t minimum, int32_t maximum);

// The destination rectangle from (x0, y0) to (x1, y1), corners included, changed.
int32_t host_update_rect(HostRecord& host, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The whole destination image changed: host_update_rect from (0, 0) to its
// far corner.
int32_t update_whole_image(HostRecord& host);

// Runs one command line; the answer, when answer is not null, comes back there
// as NUL-terminated text that fits in 8000 bytes.
int32_t host_command(HostRecord& host, const char* command, char* answer);

// Puts width x height host pixels into the destination at (x, y).
int32_t host_put_block(HostRecord& host, const uint32_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t word5, int32_t word6);

// Opens the floating panel; its events then come through PI_Msg.
int32_t host_open_requester(HostRecord& host, int32_t width, int32_t height, int32_t x, int32_t y, int32_t flags,
                            const char* title);

int32_t host_close_requester(HostRecord& host, RequesterHandle requester);

int32_t req_add_control(HostRecord& host, RequesterHandle requester, int32_t x, int32_t y, int32_t width,
                        int32_t height, int32_t id, int32_t kind, int32_t word8);

int32_t req_set_help(HostRecord& host, RequesterHandle requester, int32_t id, const char* text);

// Prints text on the panel at (x, y); in the block the text comes before the position.
int32_t req_print(HostRecord& host, RequesterHandle requester, int32_t x, int32_t y, const char* text, int32_t word5,
                  int32_t word6, int32_t word7);

// Draws a line on the panel; the coordinates travel as 16.16 fixed point.
int32_t req_draw_line(HostRecord& host, RequesterHandle requester, double x1, double y1, double x2, double y2,
                      int32_t word6, int32_t word7, int32_t word8, uint32_t colour, int32_t word10, int32_t word11,
                      int32_t word12, int32_t word13);

// Draws host pixels on the panel; the requester is the block's last word here.
int32_t req_put_image(HostRecord& host, const uint32_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t word5, RequesterHandle requester);

int32_t host_write_setting(HostRecord& host, const char* section, const char* key, const char* value);

// Writes at most max_length characters and a NUL into buffer (max_length + 1
// bytes): the stored text, or default_value when nothing is stored.
int32_t host_read_setting(HostRecord& host, const char* section, const char* key, char* buffer,
                          const char* default_value, int32_t max_length);

// A coordinate as a signed 16.16 word: c x 65536.0 truncated toward zero.
int32_t to_fixed_16_16(double c);
