/*
 * Checks how the instance record is loaded from and saved to the "mattelens" section of the host's
 * settings. Loading happens in PI_Parameters(0), fills gaps with defaults and works out the
 * midpoint afresh; saving writes all ten keys. The tests compare loaded values, the order of the
 * keys, a round trip and the bytes of the texts. The last one checks that a record which was never
 * loaded is not saved over what the user has stored.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

#include "host/panel_interface.h"
#include "settings/settings.h"
#include "support/plugin_rig.h"

namespace {

using Store = std::map<std::string, std::string>;

// Holds its own copies of the texts, because the record they come from is destroyed together with
// the rig when load returns.
struct Loaded {
  std::string path, name;
  int32_t start, window, end, xpos, ypos;
  int invert;
  int32_t selectionstart, selectionend;
};

Loaded load(const Store& stored) {
  PluginRig rig;
  rig.host.settings()["mattelens"] = stored;
  rig.host.open();
  rig.host.parameters(0);
  const InstanceRecord& r = rig.record();
  // The values are matched to the members by position, so this order must follow the declaration
  // of Loaded.
  return {r.path, r.name, r.start, r.window, r.end, r.xpos, r.ypos, r.invert, r.selectionstart, r.selectionend};
}

TEST(Settings, LoadCases) {
  struct Case {
    const char* name;
    Store stored;
    Loaded want;
  };
  // The window is half the sum of start and end, whatever is stored for it: 10 and 21 give 15, and
  // -5 and 0 give -2, since division drops the fraction. In these cases invert is the low byte of
  // the negated stored number: 1 gives 255, 2 gives 254 and -1 gives 1. Numbers are read up to the
  // first character that does not fit, so "abc" and an empty text give 0.
  const Case cases[] = {
      {"empty store", {}, {"c:\\", "image.any", 0, 127, 255, 50, 50, 0, 0, 0}},
      {"window recomputed",
       {{"start", "10"}, {"end", "21"}, {"window", "99"}},
       {"c:\\", "image.any", 10, 15, 21, 50, 50, 0, 0, 0}},
      {"midpoint truncates toward zero",
       {{"start", "-5"}, {"end", "0"}},
       {"c:\\", "image.any", -5, -2, 0, 50, 50, 0, 0, 0}},
      {"invert 1", {{"invert", "1"}}, {"c:\\", "image.any", 0, 127, 255, 50, 50, 255, 0, 0}},
      {"invert 2", {{"invert", "2"}}, {"c:\\", "image.any", 0, 127, 255, 50, 50, 254, 0, 0}},
      {"invert -1", {{"invert", "-1"}}, {"c:\\", "image.any", 0, 127, 255, 50, 50, 1, 0, 0}},
      {"numbers as atoi reads them",
       {{"start", " 12abc"}, {"end", "abc"}, {"xpos", ""}, {"ypos", "+7"}},
       {"c:\\", "image.any", 12, 6, 0, 0, 7, 0, 0, 0}},
      {"no clamping", {{"start", "300"}, {"end", "-5"}}, {"c:\\", "image.any", 300, 147, -5, 50, 50, 0, 0, 0}},
      {"beyond 32 bits saturates",
       {{"selectionstart", "99999999999"}, {"selectionend", "-99999999999"}},
       {"c:\\", "image.any", 0, 127, 255, 50, 50, 0, INT_MAX, INT_MIN}},
      {"texts as stored",
       {{"path", "d:\\render\\caf\xE9"}, {"name", ""}},
       {"d:\\render\\caf\xE9", "", 0, 127, 255, 50, 50, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Loaded got = load(c.stored);
    const Loaded& w = c.want;
    EXPECT_EQ(got.path, w.path) << c.name;
    EXPECT_EQ(got.name, w.name) << c.name;
    EXPECT_EQ(got.start, w.start) << c.name;
    EXPECT_EQ(got.window, w.window) << c.name;
    EXPECT_EQ(got.end, w.end) << c.name;
    EXPECT_EQ(got.xpos, w.xpos) << c.name;
    EXPECT_EQ(got.ypos, w.ypos) << c.name;
    EXPECT_EQ(got.invert, w.invert) << c.name;
    EXPECT_EQ(got.selectionstart, w.selectionstart) << c.name;
    EXPECT_EQ(got.selectionend, w.selectionend) << c.name;
  }
}

TEST(Settings, ReadsAndWritesTheTenKeysInOrder) {
  PluginRig rig;
  rig.host.settings()["mattelens"] = {{"invert", "2"}, {"start", "-3"}};
  rig.host.open();
  rig.host.parameters(0);
  const std::vector<std::string> order = {"path", "name", "start",  "window",         "end",
                                          "xpos", "ypos", "invert", "selectionstart", "selectionend"};
  std::vector<std::string> read;
  // Limited to this section, so that reads from other sections do not disturb the order.
  for (const hostsim::Call& c : rig.host.calls())
    if (c.op == "host_read_setting" && c.texts[0] == "mattelens") {
      read.push_back(c.texts[1]);
      EXPECT_EQ(c.args[0], 8191);
    }
  EXPECT_EQ(read, order);
  // Drops the calls made while loading, so the loop below sees the save alone.
  rig.host.clear_calls();
  save_settings(rig.host.record(), rig.record());
  std::vector<std::string> written;
  for (const hostsim::Call& c : rig.host.calls()) {
    ASSERT_EQ(c.op, "host_write_setting");
    EXPECT_EQ(c.texts[0], "mattelens");
    EXPECT_EQ(c.args, (std::vector<int64_t>{0, 0}));
    written.push_back(c.texts[1]);
  }
  EXPECT_EQ(written, order);
  const auto& stored = rig.host.settings()["mattelens"];
  EXPECT_EQ(stored.at("invert"), "1");  // 254 is not 0
  EXPECT_EQ(stored.at("start"), "-3");
  // Half of -3 + 255, worked out at load and then saved.
  EXPECT_EQ(stored.at("window"), "126");
}

TEST(Settings, RoundTripKeepsEveryFieldButTheMidpoint) {
  PluginRig rig;
  rig.host.open();
  rig.host.parameters(0);
  InstanceRecord& r = rig.record();
  r.start = 17;
  r.end = 170;
  // Not the midpoint on purpose: the load must replace it with (17 + 170) / 2 = 93.
  r.window = 3;
  r.xpos = -40;
  r.ypos = 900;
  // Stored as 1 and turned back into 255 by the load.
  r.invert = 255;
  r.selectionstart = 4;
  r.selectionend = 12;
  replace_text(r.path, "e:\\\xE9t\xE9");
  replace_text(r.name, "plate");
  save_settings(rig.host.record(), rig.record());
  // Loaded into a record that holds nothing yet, so that a field the load
  // skips shows.
  InstanceRecord* fresh = create_instance();
  ASSERT_NE(fresh, nullptr);
  load_settings(rig.host.record(), *fresh);
  EXPECT_EQ(fresh->start, 17);
  EXPECT_EQ(fresh->end, 170);
  EXPECT_EQ(fresh->window, 93);
  EXPECT_EQ(fresh->xpos, -40);
  EXPECT_EQ(fresh->ypos, 900);
  EXPECT_EQ(fresh->invert, 255);
  EXPECT_EQ(fresh->selectionstart, 4);
  EXPECT_EQ(fresh->selectionend, 12);
  EXPECT_STREQ(fresh->path, "e:\\\xE9t\xE9");
  EXPECT_STREQ(fresh->name, "plate");
  // This record belongs to the test; the rig destroys only the one attached to its host.
  destroy_instance(fresh);
}

}  // namespace

namespace {

TEST(Settings, EveryByteTravelsUnchanged) {
  std::string all;
  // Starts at 1 because a zero byte would end the text. Line breaks and bars are included: the
  // settings keep them, though a file request would not carry them.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  PluginRig rig;
  rig.host.settings()["mattelens"] = {{"path", all}, {"name", all}};
  rig.host.open();
  rig.host.parameters(0);
  EXPECT_EQ(std::string(rig.record().path), all);
  EXPECT_EQ(std::string(rig.record().name), all);
  // The store emptied first: what is there after the save, the save wrote.
  rig.host.settings().clear();
  save_settings(rig.host.record(), rig.record());
  EXPECT_EQ(rig.host.settings()["mattelens"]["path"], all);
  EXPECT_EQ(rig.host.settings()["mattelens"]["name"], all);
}

}  // namespace

// A careless host that never calls PI_Parameters(0) leaves the record at
// zeros: the events that store settings must not store those over the user's.
TEST(Settings, ARecordThatNeverLoadedStoresNothing) {
  struct Case {
    const char* name;
    uint32_t event;
    std::vector<int32_t> data;
  };
  const Case cases[] = {
      {"panel moved", EVT_PANEL_MOVED, {300, 200}},
      {"panel closed", EVT_PANEL_CLOSED, {}},
  };
  // These values differ from the defaults and from zero, so a save of an unloaded record would
  // show in the comparison.
  const Store stored = {{"start", "40"}, {"end", "200"}, {"path", "c:\\renders"}, {"xpos", "77"}};
  for (const Case& c : cases) {
    PluginRig rig;
    rig.host.settings()["mattelens"] = stored;
    rig.host.open();
    rig.host.parameters(1);  // the language only
    rig.host.msg(c.event, c.data);
    EXPECT_EQ(hostsim::count_of(rig.host.calls(), "host_write_setting"), 0u) << c.name;
    // Compares the whole section, so an added key would fail as well as a changed one.
    EXPECT_EQ(rig.host.settings()["mattelens"], stored) << c.name;
  }
  // Once loaded, the same events store all ten keys.
  PluginRig loaded;
  loaded.host.settings()["mattelens"] = stored;
  loaded.host.open();
  loaded.host.parameters(0);
  // The same move as in the table above; this time its first number replaces the stored xpos of
  // 77.
  loaded.host.msg(EVT_PANEL_MOVED, {300, 200});
  EXPECT_EQ(hostsim::count_of(loaded.host.calls(), "host_write_setting"), 10u);
  EXPECT_EQ(loaded.host.settings()["mattelens"].at("xpos"), "300");
}
