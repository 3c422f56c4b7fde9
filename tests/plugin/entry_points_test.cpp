/*
 * Calls the plug-in's entry points through a simulated host, then checks what they return, what
 * they leave in the host record and the instance record, and which calls they made back to the
 * host. Each test builds its own PluginRig, stores the settings it needs before the entry point
 * that reads them, and calls open before it touches the instance record.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/panel_interface.h"
#include "support/plugin_rig.h"

namespace {

TEST(EntryPoints, OpenSignsTheRecordAndCreatesItOnce) {
  PluginRig rig;
  HostRecord& h = rig.host.record();
  EXPECT_EQ(rig.host.open(), 1);
  EXPECT_EQ(h.plugin_version_major, 1);
  EXPECT_EQ(h.plugin_version_minor, 83);
  EXPECT_STREQ(h.plugin_name, "mattelens");
  EXPECT_EQ(h.user_data_size, 44);
  void* first = h.user_data;
  // Marks left between the two opens tell a kept record from a new one. The second open leaves
  // start at 33 and the pointer unchanged, writes the major version again (0 back to 1), and keeps
  // a name that is already there.
  rig.record().start = 33;
  h.plugin_version_major = 0;
  std::strcpy(h.plugin_name, "renamed");
  EXPECT_EQ(rig.host.open(), 1);
  EXPECT_EQ(h.user_data, first);
  EXPECT_EQ(rig.record().start, 33);
  EXPECT_EQ(h.plugin_version_major, 1);
  EXPECT_STREQ(h.plugin_name, "renamed");
  EXPECT_TRUE(rig.host.calls().empty());
}

TEST(EntryPoints, ParametersWithNonZeroReadsNoSettingsAndOpensNoPanel) {
  PluginRig rig;
  rig.host.open();
  EXPECT_EQ(rig.host.parameters(1), 1);
  EXPECT_EQ(rig.record().language, 1);
  for (const hostsim::Call& c : rig.host.calls()) {
    EXPECT_NE(c.op, "host_open_requester");
    if (c.op == "host_read_setting") {
      // texts[0] is the section read; the language is still settled on this path, so that one
      // section is allowed.
      EXPECT_EQ(c.texts[0], "multilanguage");
    }
  }
  EXPECT_EQ(rig.record().path, nullptr);
  EXPECT_EQ(rig.record().name, nullptr);
}

TEST(EntryPoints, ParametersOpensThePanelAtTheStoredPlace) {
  PluginRig rig;
  rig.host.settings()["mattelens"] = {
      {"start", "10"}, {"end", "21"}, {"window", "200"}, {"xpos", "300"}, {"ypos", "-12"}};
  rig.host.open();
  EXPECT_EQ(rig.host.parameters(0), 1);
  EXPECT_EQ(rig.record().start, 10);
  EXPECT_EQ(rig.record().end, 21);
  // The stored 200 is not taken as it is: window comes out as 15, while 10 and 21 pass unchanged.
  EXPECT_EQ(rig.record().window, 15);
  // Opening the panel has to be the last host call, or back() finds another one.
  const hostsim::Call& open = rig.host.calls().back();
  EXPECT_EQ(open.op, "host_open_requester");
  EXPECT_EQ(open.args, (std::vector<int64_t>{66, 131, 300, -12, 33}));
  EXPECT_EQ(open.texts[0], "Lens_M");
}

TEST(EntryPoints, TheQuietOnesChangeNothing) {
  PluginRig rig;
  rig.host.open();
  rig.record().start = 5;
  EXPECT_EQ(rig.host.start(), 1);
  EXPECT_EQ(rig.host.work(), 1);
  rig.host.close();
  rig.host.finish();
  EXPECT_EQ(PI_Start(&rig.host.record(), -1, 2, 3, 4), 1);
  EXPECT_EQ(rig.record().start, 5);
  EXPECT_TRUE(rig.host.calls().empty());
}

// Without a record, PI_Parameters and PI_Msg still return 1 and only PI_About returns 0; none of
// them creates the record.
TEST(EntryPoints, BeforeOpenNothingHappens) {
  PluginRig rig;
  HostRecord& h = rig.host.record();
  int32_t data[2] = {CTL_INVERT, 0};
  EXPECT_EQ(PI_Parameters(&h, 0), 1);
  EXPECT_EQ(PI_Msg(&h, EVT_PANEL_OPENED, 0, data), 1);
  EXPECT_EQ(PI_Msg(&h, EVT_BUTTON_CLICKED, 0, data), 1);
  EXPECT_EQ(PI_About(&h), 0);
  EXPECT_TRUE(rig.host.calls().empty());
  EXPECT_EQ(h.user_data, nullptr);
}

TEST(About, FirstLineInBothLanguages) {
  // The literal is split because a hex escape takes every hex digit that follows, so the "a" would
  // be read as part of \xE7.
  for (const char* preferred : {"english",
                                "fran\xE7"
                                "ais"}) {
    PluginRig rig;
    rig.host.settings()["multilanguage"]["prefered"] = preferred;
    rig.host.open();
    EXPECT_EQ(rig.host.about(), 1);
    const auto shown = hostsim::texts_of(rig.host.calls(), "host_message");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("* * *   mattelens V1.83   * * *\n\n", 0), 0u) << preferred;
    EXPECT_EQ(shown[0].back(), '\n');
    EXPECT_EQ(rig.record().language, preferred[0] == 'e' ? 1 : 2);
  }
}

TEST(About, NameAndVersionComeFromTheRecord) {
  PluginRig rig;
  rig.host.open();
  HostRecord& h = rig.host.record();
  std::strcpy(h.plugin_name, "other");
  h.plugin_version_minor = 5;
  std::memset(h.plugin_name + 6, 'x', sizeof h.plugin_name - 6);  // no NUL after the name field's end
  h.plugin_name[5] = '\0';
  rig.host.about();
  // The minor version is padded to two places, so 5 prints as "V1. 5". The name stops at the NUL
  // in plugin_name[5], before the x fill.
  EXPECT_EQ(hostsim::texts_of(rig.host.calls(), "host_message")[0].rfind("* * *   other V1. 5   * * *", 0), 0u);
}

}  // namespace
