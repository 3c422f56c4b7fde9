/*
 * Loads channel positions into a zeroed host record, converts packed pixels in place, and compares
 * the result as bytes in memory, since a position is a byte offset. The packed words hold red in
 * the top byte and alpha in the lowest.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/channel_order.h"

namespace {

HostRecord record_with(int8_t r, int8_t g, int8_t b, int8_t a) {
  HostRecord host;
  std::memset(&host, 0, sizeof host);
  host.channel_position[0] = r;
  host.channel_position[1] = g;
  host.channel_position[2] = b;
  host.channel_position[3] = a;
  return host;
}

std::array<uint8_t, 4> bytes_of(uint32_t p) {
  std::array<uint8_t, 4> out;
  std::memcpy(out.data(), &p, 4);
  return out;
}

TEST(ChannelOrder, WritesEachChannelAtItsPosition) {
  struct Case {
    int8_t pos[4];
    std::array<uint8_t, 4> want;
  };
  // The last row tells a channel's position from its inverse: red goes to byte 1, green to 2 and
  // blue to 0, giving 33 11 22. Reading the positions backwards would give 22 33 11.
  const Case cases[] = {
      {{0, 1, 2, 3}, {0x11, 0x22, 0x33, 0xFF}},
      {{2, 1, 0, 3}, {0x33, 0x22, 0x11, 0xFF}},
      {{1, 2, 0, 3}, {0x33, 0x11, 0x22, 0xFF}},
  };
  for (const Case& c : cases) {
    const HostRecord host = record_with(c.pos[0], c.pos[1], c.pos[2], c.pos[3]);
    uint32_t pixels[2] = {0x112233FFu, 0x112233FFu};
    convert_to_host_order(pixels, 2, host);
    EXPECT_EQ(bytes_of(pixels[0]), c.want);
    EXPECT_EQ(bytes_of(pixels[1]), c.want);
  }
}

TEST(ChannelOrder, BuiltInGreyPixelUnderIdentityPositions) {
  const HostRecord host = record_with(0, 1, 2, 3);
  uint32_t p = 0x8A8B8AFFu;
  convert_to_host_order(&p, 1, host);
  EXPECT_EQ(bytes_of(p), (std::array<uint8_t, 4>{0x8A, 0x8B, 0x8A, 0xFF}));
}

// Identity positions reverse the bytes of a little-endian word, so 0x01020304 becomes 0x04030201
// and a second pass undoes it. The check in between keeps a conversion that does nothing from
// passing.
TEST(ChannelOrder, SecondConversionUnderIdentityRestoresTheWords) {
  const HostRecord host = record_with(0, 1, 2, 3);
  uint32_t pixels[3] = {0x8A8B8AFFu, 0x01020304u, 0xC98D2CFFu};
  convert_to_host_order(pixels, 3, host);
  EXPECT_NE(pixels[1], 0x01020304u);
  convert_to_host_order(pixels, 3, host);
  EXPECT_EQ(pixels[0], 0x8A8B8AFFu);
  EXPECT_EQ(pixels[1], 0x01020304u);
  EXPECT_EQ(pixels[2], 0xC98D2CFFu);
}

}  // namespace
