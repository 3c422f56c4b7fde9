/*
 * Sends panel events to the plug-in through a simulated host and checks what follows: the clips
 * and invert flag in the record, the destination's pixels, the settings stored and the host calls
 * made. Each case builds its own rig and opens the panel, which must leave the call log empty,
 * since several tests expect no call at all or an exact list. Event results are compared with 1
 * even where the event does nothing.
 */
#include <gtest/gtest.h>

#include <climits>

#include "host/panel_interface.h"
#include "support/plugin_rig.h"

namespace {

// Start stays from 0 to end - 1 and end from start + 1 to 255; moving either recomputes the window
// as their midpoint, rounded down. Start 100 with step 50 and end 120 would be 150, is held at
// 119, and the window becomes (119 + 120) / 2 = 119.
TEST(Minislider, Rules) {
  struct Case {
    int32_t id, start, window, end, step;
    int32_t want_start, want_window, want_end;
  };
  // A shift is cut to the room left, so the distance between the clips survives: 10 to 200 with
  // step -30 moves by -10 only, to 0 and 190, and the window goes from 105 to 95.
  const Case cases[] = {
      {CTL_START, 100, 110, 120, 50, 119, 119, 120},
      {CTL_START, 5, 130, 255, -20, 0, 127, 255},
      {CTL_START, 10, 10, 11, -20, 0, 5, 11},
      {CTL_START, 200, 227, 255, 100, 254, 254, 255},  // start never reaches end
      {CTL_START, 0, 127, 255, 0, 0, 127, 255},
      {CTL_END, 100, 125, 150, -80, 100, 100, 101},
      {CTL_END, 0, 125, 250, 30, 0, 127, 255},
      {CTL_END, 0, 0, 1, -5, 0, 0, 1},
      {CTL_SHIFT, 10, 105, 200, -30, 0, 95, 190},
      {CTL_SHIFT, 100, 175, 250, 20, 105, 180, 255},
      {CTL_SHIFT, 0, 127, 255, -10, 0, 127, 255},
      {CTL_SHIFT, 0, 50, 100, 30, 30, 80, 130},
      // Steps whose sums leave the 32-bit range saturate and keep the rules.
      {CTL_START, 10, 60, 100, INT_MIN, 0, 50, 100},
      {CTL_START, 10, 60, 100, INT_MAX, 99, 99, 100},
      {CTL_END, 10, 60, 100, INT_MAX, 10, 132, 255},
      {CTL_END, 10, 60, 100, INT_MIN, 10, 10, 11},
      {CTL_SHIFT, 10, 60, 100, INT_MAX, 165, 215, 255},
  };
  for (const Case& c : cases) {
    PluginRig rig;
    rig.open_panel();
    InstanceRecord& r = rig.record();
    r.start = c.start;
    r.window = c.window;
    r.end = c.end;
    EXPECT_EQ(rig.host.msg(EVT_MINISLIDER_MOVED, {c.id, c.step}), 1);
    EXPECT_EQ(r.start, c.want_start) << c.id << " " << c.start << " " << c.end << " step " << c.step;
    EXPECT_EQ(r.window, c.want_window) << c.id << " " << c.start << " " << c.end << " step " << c.step;
    EXPECT_EQ(r.end, c.want_end) << c.id << " " << c.start << " " << c.end << " step " << c.step;
    // A repaint, then the preview, and nothing stored.
    const auto ops = rig.ops();
    // Must stop the test here, because the lines below index from the end of the list.
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(ops.front(), "req_put_image");
    EXPECT_EQ(ops[ops.size() - 2], "host_put_block");
    EXPECT_EQ(ops.back(), "host_update_rect");
    EXPECT_EQ(hostsim::count_of(rig.host.calls(), "host_write_setting"), 0u);
  }
}

TEST(Minislider, OtherIdsDoNothingAtAll) {
  // The braces turn the control constants into int32_t, since a braced list in a range loop needs
  // a single type.
  for (int32_t id : {0, int32_t{CTL_INVERT}, int32_t{CTL_SAVE}, 99}) {
    PluginRig rig;
    rig.open_panel();
    EXPECT_EQ(rig.host.msg(EVT_MINISLIDER_MOVED, {id, 5}), 1);
    EXPECT_TRUE(rig.host.calls().empty()) << id;
  }
}

TEST(PanelEvents, InvertToggles) {
  // Pixels with alpha 0 show the flag plainly: all bits set when inverted, all clear when not.
  PluginRig rig(hostsim::make_image(3, 1, 0x00000000u));
  rig.open_panel();
  // 7 is neither value the toggle produces. The first click must give 255, not the 0 of a flag
  // taken as set, nor the 248 of flipped bits.
  rig.record().invert = 7;  // from stored settings
  rig.host.msg(EVT_BUTTON_CLICKED, {CTL_INVERT});
  EXPECT_EQ(rig.record().invert, 255);
  EXPECT_EQ(rig.host.destination().pixels[0], 0xFFFFFFFFu);
  rig.host.msg(EVT_BUTTON_CLICKED, {CTL_INVERT});
  EXPECT_EQ(rig.record().invert, 0);
  EXPECT_EQ(rig.host.destination().pixels[0], 0u);
}

TEST(PanelEvents, ButtonsThatAreNotButtonsDoNothing) {
  // The three minislider ids are controls but no buttons; 0 and 11 lie just outside the ids 1 to
  // 10 that the panel uses.
  for (int32_t id : {int32_t{CTL_START}, int32_t{CTL_END}, int32_t{CTL_SHIFT}, 0, 11}) {
    PluginRig rig;
    rig.open_panel();
    EXPECT_EQ(rig.host.msg(EVT_BUTTON_CLICKED, {id}), 1);
    EXPECT_TRUE(rig.host.calls().empty()) << id;
  }
}

TEST(PanelEvents, CloseMoveAndUnknown) {
  struct Case {
    uint32_t event;
    std::vector<std::string> ops;
    bool stores;
  };
  // One write for each of the ten keys save_settings stores.
  const std::vector<std::string> writes(10, "host_write_setting");
  std::vector<std::string> closed = writes;
  closed.push_back("host_update_rect");
  const Case cases[] = {
      {EVT_PANEL_CLOSED, closed, true},
      {EVT_PANEL_MOVED, writes, true},
      {EVT_CLOSE_REQUEST_A, {"host_update_rect", "host_close_requester"}, false},
      {EVT_CLOSE_REQUEST_B, {"host_update_rect", "host_close_requester"}, false},
      {300, {}, false},
  };
  for (const Case& c : cases) {
    PluginRig rig(hostsim::make_image(5, 2, 0x40000000u));
    rig.open_panel();
    // Without this the later check that the destination equals the source would prove nothing.
    ASSERT_NE(rig.host.destination(), rig.host.source());
    EXPECT_EQ(rig.host.msg(c.event, {321, 654}), 1) << c.event;
    EXPECT_EQ(rig.ops(), c.ops) << c.event;
    if (c.event != EVT_PANEL_MOVED && c.event != 300) {
      EXPECT_EQ(rig.host.destination(), rig.host.source()) << c.event;
      // The rectangle's corners are inclusive, so a 5 by 2 image gives 0, 0, 4, 1. The update is
      // the last call on closing, but a close request is followed by host_close_requester, hence
      // the second place from the end.
      EXPECT_EQ(rig.host.calls()[rig.host.calls().size() - (c.stores ? 1 : 2)].args,
                (std::vector<int64_t>{0, 0, 4, 1}));
    }
    if (c.event == EVT_PANEL_MOVED) {
      EXPECT_EQ(rig.host.settings()["mattelens"]["xpos"], "321");
      EXPECT_EQ(rig.host.settings()["mattelens"]["ypos"], "654");
    }
    EXPECT_TRUE(rig.host.violations().empty()) << c.event;
  }
}

TEST(PanelEvents, MovedStoresEveryTime) {
  PluginRig rig;
  rig.open_panel();
  rig.host.msg(EVT_PANEL_MOVED, {50, 50});
  rig.host.msg(EVT_PANEL_MOVED, {50, 50});
  // The second move repeats the same position and still writes all ten keys.
  EXPECT_EQ(hostsim::count_of(rig.host.calls(), "host_write_setting"), 20u);
}

// PI_Msg is called directly here so that a null data pointer can be passed.
TEST(PanelEvents, EventsWithoutDataAreIgnored) {
  PluginRig rig;
  rig.open_panel();
  for (uint32_t event : {EVT_PANEL_MOVED, EVT_BUTTON_CLICKED, EVT_MINISLIDER_MOVED})
    EXPECT_EQ(PI_Msg(&rig.host.record(), event, rig.host.panel().handle, nullptr), 1);
  EXPECT_TRUE(rig.host.calls().empty());
}

}  // namespace
