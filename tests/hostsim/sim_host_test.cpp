// The substitute host itself: what it answers and what it calls a violation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/host_ops.h"
#include "hostsim/sim_host.h"

namespace {

using hostsim::SimHost;

SimHost small_host() { return SimHost(hostsim::single_image_project(hostsim::make_image(4, 3, 0xFF000000u))); }

TEST(SimHost, ReadSettingGivesDefaultThenStoredValueCutToMaxLength) {
  SimHost host = small_host();
  char buffer[8] = {};
  host_read_setting(host.record(), "mattelens", "name", buffer, "image.any", 7);
  EXPECT_STREQ(buffer, "image.a");
  host_write_setting(host.record(), "mattelens", "name", "frame");
  host_read_setting(host.record(), "mattelens", "name", buffer, "image.any", 7);
  EXPECT_STREQ(buffer, "frame");
  EXPECT_TRUE(host.violations().empty());
}

TEST(SimHost, CommandWithNullAnswerWritesNothing) {
  SimHost host = small_host();
  host_command(host.record(), "TV_UPDATEUNDO", nullptr);
  char answer[8000];
  std::strcpy(answer, "untouched");
  host_command(host.record(), "tv_updateundo", answer);
  EXPECT_STREQ(answer, "");
  EXPECT_TRUE(host.violations().empty());
  ASSERT_EQ(host.calls().size(), 2u);
  EXPECT_EQ(host.calls()[0].texts[0], "TV_UPDATEUNDO");
}

TEST(SimHost, RecordsViolations) {
  struct Case {
    const char* name;
    void (*act)(HostRecord&);
    const char* violation_starts;
  };
  const Case cases[] = {
      {"unknown opcode",
       [](HostRecord& h) {
         HostWord b[1] = {0};
         host_call(h, 999, b);
       },
       "unknown opcode"},
      {"unknown sub-operation",
       [](HostRecord& h) {
         HostWord b[2] = {77, 0};
         host_call(h, 230, b);
       },
       "unknown panel sub-operation"},
      {"unknown command",
       [](HostRecord& h) {
         char a[8000];
         host_command(h, "TV_Explode", a);
       },
       "unknown command"},
      {"two-line command", [](HostRecord& h) { host_command(h, "tv_layerimage 1\ntv_layerimage 2", nullptr); },
       "command of more than one line"},
      {"put outside",
       [](HostRecord& h) {
         uint32_t p = 0;
         host_put_block(h, &p, 4, 0, 1, 1, 0, 0);
       },
       "host_put_block outside"},
      {"panel op without a panel", [](HostRecord& h) { req_print(h, 5, 0, 0, "x", 1, 0, 0); },
       "panel operation with a requester handle"},
  };
  for (const Case& c : cases) {
    SimHost host = small_host();
    c.act(host.record());
    ASSERT_FALSE(host.violations().empty()) << c.name;
    EXPECT_EQ(host.violations()[0].what.rfind(c.violation_starts, 0), 0u)
        << c.name << ": " << host.violations()[0].what;
  }
}

TEST(SimHost, PutBlockRunsAreSummarised) {
  SimHost host = small_host();
  const uint32_t grey = 0x80808080u;
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) host_put_block(host.record(), &grey, x, y, 1, 1, 0, 0);
  host_update_rect(host.record(), 0, 0, 3, 2);
  host_put_block(host.record(), &grey, 2, 2, 1, 1, 0, 0);
  ASSERT_EQ(host.calls().size(), 3u);
  EXPECT_EQ(host.calls()[0].run.count, 12u);
  EXPECT_TRUE(host.calls()[0].run.row_order);
  EXPECT_FALSE(host.calls()[2].run.row_order);
  for (uint32_t p : host.destination().pixels) EXPECT_EQ(p, grey);
  EXPECT_EQ(host.source().pixels[0], 0xFF000000u);
}

}  // namespace
