// Each wrapper lays out exactly the words of its block, in order, and returns
// the host's result unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "host/host_ops.h"
#include "host/opcodes.h"

namespace {

struct Captured {
  int32_t opcode = 0;
  std::vector<HostWord> words;
};

Captured g_captured;
// The callback receives no block length, so the test must set this to the expected word count
// before each call.
int g_words_to_read = 0;

// Stands in for the host. It copies the words during the call, so the later comparison does not
// depend on how long the wrapper's block lives. The fixed result lets the test see that each
// wrapper hands it back.
int32_t ML_CDECL capture(HostRecord*, int32_t opcode, HostWord* block) {
  g_captured.opcode = opcode;
  g_captured.words.assign(block, block + g_words_to_read);
  return 4242;
}

// Pointers are compared as addresses, not by the text they point to. The constants and buffers
// below are therefore shared by the calls and the expected words.
HostWord w(const void* p) { return reinterpret_cast<HostWord>(p); }

struct Case {
  const char* name;
  std::function<int32_t(HostRecord&)> call;
  int32_t opcode;
  std::vector<HostWord> words;
};

const char kText[] = "text";
const char kText2[] = "second";
const char kText3[] = "third";
int32_t g_number = 7;
uint32_t g_pixel = 0x01020304;
char g_buffer[16];

TEST(HostOps, EachWrapperFillsItsBlockInOrder) {
  // Four of the req_ wrappers share opcode 230 and are told apart by their first word: 10, 13, 20
  // or 22. The two zeros ending the host_write_setting block come from the wrapper, not from an
  // argument.
  const std::vector<Case> cases = {
      {"host_message", [](HostRecord& h) { return host_message(h, kText); }, 134, {w(kText)}},
      {"host_ask_choice",
       [](HostRecord& h) { return host_ask_choice(h, kText, kText2, kText3); },
       135,
       {w(kText), w(kText2), w(kText3)}},
      {"host_ask_number",
       [](HostRecord& h) { return host_ask_number(h, kText, &g_number, -3, 99); },
       136,
       {w(kText), w(&g_number), -3, 99}},
      {"host_update_rect",
       [](HostRecord& h) { return host_update_rect(h, 0, 0, 1919, 1079); },
       138,
       {0, 0, 1919, 1079}},
      {"host_command", [](HostRecord& h) { return host_command(h, kText, g_buffer); }, 139, {w(kText), w(g_buffer)}},
      {"host_command null answer", [](HostRecord& h) { return host_command(h, kText, nullptr); }, 139, {w(kText), 0}},
      {"host_put_block",
       [](HostRecord& h) { return host_put_block(h, &g_pixel, 5, 6, 1, 1, 0, 0); },
       141,
       {w(&g_pixel), 5, 6, 1, 1, 0, 0}},
      {"host_open_requester",
       [](HostRecord& h) { return host_open_requester(h, 66, 131, 50, 60, 33, kText); },
       228,
       {66, 131, 50, 60, 33, w(kText)}},
      {"host_close_requester", [](HostRecord& h) { return host_close_requester(h, 0x77); }, 229, {0x77}},
      {"req_add_control",
       [](HostRecord& h) { return req_add_control(h, 0x77, 1, 2, 3, 4, 5, 0x80000, 0); },
       230,
       {10, 0x77, 1, 2, 3, 4, 5, 0x80000, 0}},
      {"req_set_help", [](HostRecord& h) { return req_set_help(h, 0x77, 9, kText); }, 230, {13, 0x77, 9, w(kText)}},
      // The text comes before the position.
      {"req_print",
       [](HostRecord& h) { return req_print(h, 0x77, 22, 3, kText, 1, 0, 0); },
       230,
       {20, 0x77, w(kText), 22, 3, 1, 0, 0}},
      {"req_draw_line",
       [](HostRecord& h) {
         // The four coordinates arrive as 16.16 fixed point, so 9.0 becomes 9 * 65536 = 589824.
         // The colour is expected as a signed 32-bit value, here -65536.
         return req_draw_line(h, 0x77, 9.0, 32.0, 3.0, 84.0717, 0, 0, 0, 0xFFFF0000u, 0, 0, 65, 111);
       },
       230,
       {22, 0x77, 589824, 2097152, 196608, 5509722, 0, 0, 0, static_cast<int32_t>(0xFFFF0000u), 0, 0, 65, 111}},
      // The requester is the last word here.
      {"req_put_image",
       [](HostRecord& h) { return req_put_image(h, &g_pixel, 0, 32, 66, 99, 0, 0x77); },
       232,
       {w(&g_pixel), 0, 32, 66, 99, 0, 0x77}},
      {"host_write_setting",
       [](HostRecord& h) { return host_write_setting(h, kText, kText2, kText3); },
       728,
       {w(kText), w(kText2), w(kText3), 0, 0}},
      {"host_read_setting",
       [](HostRecord& h) { return host_read_setting(h, kText, kText2, g_buffer, kText3, 15); },
       729,
       {w(kText), w(kText2), w(g_buffer), w(kText3), 15}},
  };
  HostRecord host;
  std::memset(&host, 0, sizeof host);
  // Must follow the memset, which would otherwise clear the pointer the wrappers call through.
  host.host_call = capture;
  for (const Case& c : cases) {
    g_words_to_read = static_cast<int>(c.words.size());
    EXPECT_EQ(c.call(host), 4242) << c.name;
    EXPECT_EQ(g_captured.opcode, c.opcode) << c.name;
    EXPECT_EQ(g_captured.words, c.words) << c.name;
  }
}

TEST(FixedPoint, TruncatesTowardZero) {
  struct Row {
    double c;
    int32_t want;
  };
  // The negative rows rule out rounding down: -0.00001 * 65536 is about -0.66, which must give 0
  // and not -1. The last row rules out rounding to nearest: 32.2164 * 65536 is about 2111333.99
  // and must stay 2111333.
  const Row rows[] = {
      {9.0, 589824},        {84.0717, 5509722}, {0.0, 0},         {-9.0, -589824},
      {-84.0717, -5509722}, {-0.00001, 0},      {0.99999, 65535}, {32.2164, 2111333},
  };
  for (const Row& r : rows) EXPECT_EQ(to_fixed_16_16(r.c), r.want) << r.c;
}

}  // namespace
