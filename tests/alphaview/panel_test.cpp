/*
 * Checks the panel from the needle arithmetic up to the painted picture. The gauge test calls
 * gauge_needle directly; the panel tests drive a simulated host through PluginRig and compare the
 * host calls it logs, by position as well as by content. Calls must therefore be cleared or
 * counted from a known point before they are indexed. The last tests look at what was drawn, first
 * as stored pixels in each record's channel order, then as a picture painted by the simulator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "alphaview/gauge.h"
#include "alphaview/panel.h"
#include "alphaview/panel_images.h"
#include "host/channel_order.h"
#include "host/panel_interface.h"
#include "hostsim/files/panel_painter.h"
#include "settings/language.h"
#include "settings/messages.h"
#include "support/plugin_rig.h"

namespace {

using hostsim::Call;

// The rim and the tip of each needle lie 4 units apart: for 0 they are at x 3 and x 7 with almost
// the same y.
TEST(Gauge, WorkedValues) {
  struct Case {
    int32_t v;
    double px, py, qx, qy;
  };
  // Neighbouring values share a needle because the position depends on the value halved: 126 and
  // 127 both give 63, 128 and 129 both give 64.
  const Case cases[] = {
      {0, 3.0000, 84.0717, 7.0000, 84.0621},     {127, 32.2164, 54.0115, 32.3209, 58.0100},
      {128, 32.9522, 54.0000, 32.9586, 58.0000}, {255, 62.9891, 83.2403, 58.9906, 83.3416},
      {126, 32.2164, 54.0115, 32.3209, 58.0100},  // shares h = 63 with 127
      {129, 32.9522, 54.0000, 32.9586, 58.0000},
  };
  for (const Case& c : cases) {
    const GaugeNeedle n = gauge_needle(c.v);
    EXPECT_NEAR(n.rim.x, c.px, 5e-5) << c.v;
    EXPECT_NEAR(n.rim.y, c.py, 5e-5) << c.v;
    EXPECT_NEAR(n.tip.x, c.qx, 5e-5) << c.v;
    EXPECT_NEAR(n.tip.y, c.qy, 5e-5) << c.v;
  }
  EXPECT_NEAR(gauge_needle(130).rim.x, 33.6881, 5e-5);
  // y grows downwards, so 54 is the top of the arc and about 84.07, reached at value 0, its lowest
  // point.
  for (int32_t v = 0; v <= 255; ++v) {
    const double y = gauge_needle(v).rim.y;
    EXPECT_TRUE(y >= 54.0 - 1e-9 && y <= 84.08) << v;
  }
}

// End points in panel units, before the scaling by 65536 that the host call carries. Each needle
// takes three consecutive entries: two black pieces leading from its number to the rim, then the
// red tip.
struct LineWant {
  double x1, y1, x2, y2;
  uint32_t colour;
};

// With the default clips.
const LineWant kDefaultLines[9] = {
    {9, 32, 3.0000, 49, 0xFF000000},
    {3.0000, 49, 3.0000, 84.0717, 0xFF000000},
    {3.0000, 84.0717, 7.0000, 84.0621, 0xFFFF0000},
    {32, 32, 32.2164, 49, 0xFF000000},
    {32.2164, 49, 32.2164, 54.0115, 0xFF000000},
    {32.2164, 54.0115, 32.3209, 58.0100, 0xFFFF0000},
    {55, 32, 62.9891, 49, 0xFF000000},
    {62.9891, 49, 62.9891, 83.2403, 0xFF000000},
    {62.9891, 83.2403, 58.9906, 83.3416, 0xFFFF0000},
};

// The calls are cleared after parameters(0), so the settings reads and the request to open the
// panel stay out of the expected sequence.
TEST(Panel, OpeningBuildsControlsHelpUndoThenRepaint) {
  PluginRig rig;
  rig.host.open();
  rig.host.parameters(0);
  rig.host.clear_calls();
  rig.host.msg(100);
  const auto& calls = rig.host.calls();
  // Positions in the log: 0 to 9 controls, 10 body picture, 11 to 20 help texts, 21 the undo
  // command, 22 to 26 pictures and numbers, 27 to 35 lines, then the block and the update of the
  // view.
  std::vector<std::string> want = std::vector<std::string>(10, "req_add_control");
  want.push_back("req_put_image");
  want.insert(want.end(), 10, "req_set_help");
  want.push_back("host_command");
  for (const char* op : {"req_put_image", "req_print", "req_print", "req_print", "req_put_image"}) want.push_back(op);
  want.insert(want.end(), 9, "req_draw_line");
  want.push_back("host_put_block");
  want.push_back("host_update_rect");
  EXPECT_EQ(rig.ops(), want);
  const std::vector<std::vector<int64_t>> controls = {
      {0, 15, 80, 16, 1, 0x80000, 0}, {23, 15, 80, 16, 8, 0x80000, 0}, {46, 15, 80, 16, 2, 0x80000, 0},
      {20, 72, 25, 25, 3, 25, 0},     {25, 60, 15, 8, 4, 25, 0},       {25, 101, 15, 8, 5, 25, 0},
      {8, 77, 8, 15, 6, 25, 0},       {49, 77, 8, 15, 7, 25, 0},       {1, 114, 23, 16, 9, 25, 0},
      {44, 114, 23, 16, 10, 25, 0},
  };
  // Creation order, not numeric order: control 8 comes second. These ids repeat the fifth word of
  // each row in controls.
  const std::vector<int64_t> help_ids = {1, 8, 2, 3, 4, 5, 6, 7, 9, 10};
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(calls[i].args, controls[i]) << i;
    EXPECT_EQ(calls[11 + i].args[0], help_ids[i]) << i;
  }
  // Each control carries the help the interface pairs with it: the first
  // minislider the high clip's, as the host has always shown it.
  const std::pair<int64_t, int32_t> helps[] = {
      {CTL_START, MSG_HELP_HIGH_CLIP},
      {CTL_SHIFT, MSG_HELP_SHIFT_CLIPS},
      {CTL_END, MSG_HELP_LOW_CLIP},
      {CTL_INVERT, MSG_HELP_INVERT},
      {CTL_LAYER_UP, MSG_HELP_LAYER_UP},
      {CTL_LAYER_DOWN, MSG_HELP_LAYER_DOWN},
      {CTL_PREV_IMAGE, MSG_HELP_PREV_IMAGE},
      {CTL_NEXT_IMAGE, MSG_HELP_NEXT_IMAGE},
      {CTL_SAVE, MSG_HELP_SAVE},
      {CTL_WRITE, MSG_HELP_WRITE},
  };
  // Language 0 lies outside the table, whose languages count from 1, so message_text falls back to
  // English.
  for (size_t i = 0; i < std::size(helps); ++i) {
    EXPECT_EQ(calls[11 + i].args[0], helps[i].first) << i;
    EXPECT_EQ(calls[11 + i].texts[0], message_text(helps[i].second, 0)) << "the help of control " << helps[i].first;
  }
  // The loop takes its expected texts from the message table itself; this literal also pins the
  // wording.
  EXPECT_EQ(calls[11].texts[0], "This minislider moves the high clipping value.");
  // The body picture starts at y 32 and is 99 high, which ends it at 131, the panel height the
  // painter test expects.
  EXPECT_EQ(calls[10].args[0], 0);
  EXPECT_EQ(calls[10].args[1], 32);
  EXPECT_EQ(calls[21].texts[0], "TV_UPDATEUNDO");
  EXPECT_EQ(calls[21].answer, "");
  EXPECT_TRUE(rig.host.violations().empty());
}

TEST(Panel, RepaintPrintsNumbersAndDrawsTheNineLines) {
  PluginRig rig;
  rig.open_panel();
  draw_panel(rig.host.record(), rig.host.panel().handle, rig.record());
  const auto& calls = rig.host.calls();
  // One header picture, three numbers, the body picture and nine lines make 14. The assertion
  // stops the test before a shorter log is indexed.
  ASSERT_EQ(calls.size(), 14u);
  EXPECT_EQ(calls[0].op, "req_put_image");
  EXPECT_EQ(calls[0].args[0], 0);
  EXPECT_EQ(calls[0].args[1], 0);
  EXPECT_EQ(calls[0].args[2], 66);
  EXPECT_EQ(calls[0].args[3], 15);
  const char* numbers[] = {"000", "127", "255"};
  const int64_t xs[] = {0, 22, 45};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[1 + static_cast<size_t>(i)].texts[0], numbers[i]);
    EXPECT_EQ(calls[1 + static_cast<size_t>(i)].args, (std::vector<int64_t>{xs[i], 3, 1, 0, 0}));
  }
  for (size_t i = 0; i < 9; ++i) {
    const Call& c = calls[5 + i];
    const LineWant& w = kDefaultLines[i];
    double got[4];
    // Coordinates travel as fixed point with 16 fractional bits, so 32.5 would be sent as 2129920.
    for (size_t k = 0; k < 4; ++k) got[k] = static_cast<double>(c.args[k]) / 65536.0;
    const double want[4] = {w.x1, w.y1, w.x2, w.y2};
    // The tolerance covers the four-decimal rounding of the table (5e-5) plus half a fixed-point
    // step (about 0.8e-5).
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 6e-5) << "line " << i << " word " << k;
    // The colour is expected as a signed 32-bit number, so opaque black, 0xFF000000, appears as
    // -16777216.
    EXPECT_EQ(std::vector<int64_t>(c.args.begin() + 4, c.args.end()),
              (std::vector<int64_t>{0, 0, 0, static_cast<int32_t>(w.colour), 0, 0, 65, 111}))
        << "line " << i;
  }
  // Whole coordinates travel exactly.
  EXPECT_EQ(calls[5].args[0], 9 * 65536);
  EXPECT_EQ(calls[5].args[1], 32 * 65536);
  EXPECT_EQ(calls[5].args[3], 49 * 65536);
}

TEST(Panel, NumbersPrintWithAtLeastThreeCharacters) {
  struct Case {
    int32_t start, end;
    const char* want_start;
    const char* want_window;
    const char* want_end;
  };
  // A minus sign counts towards the three characters, and longer numbers are not cut. The midpoint
  // of -5 and 0 is -2, since integer division drops the fraction towards zero.
  const Case cases[] = {
      {7, 127, "007", "067", "127"}, {-5, 0, "-05", "-02", "000"}, {1000, 1234, "1000", "1117", "1234"}};
  for (const Case& c : cases) {
    PluginRig rig;
    rig.open_panel();
    rig.record().start = c.start;
    rig.record().end = c.end;
    rig.record().window = (c.start + c.end) / 2;
    draw_panel(rig.host.record(), rig.host.panel().handle, rig.record());
    const auto printed = hostsim::texts_of(rig.host.calls(), "req_print");
    EXPECT_EQ(printed, (std::vector<std::string>{c.want_start, c.want_window, c.want_end}));
  }
}

TEST(Panel, InvertPictureGoesOverTheBodyBeforeTheLines) {
  PluginRig rig;
  rig.open_panel();
  rig.record().invert = 255;
  draw_panel(rig.host.record(), rig.host.panel().handle, rig.record());
  const auto& calls = rig.host.calls();
  ASSERT_EQ(calls.size(), 15u);
  EXPECT_EQ(calls[4].op, "req_put_image");
  EXPECT_EQ(calls[5].op, "req_put_image");
  EXPECT_EQ(calls[5].args, (std::vector<int64_t>{0, 55, 66, 42, 0, calls[5].args[5]}));
  EXPECT_EQ(calls[6].op, "req_draw_line");
  // Only 255 means inverted, not just a nonzero byte. load_settings yields that value from a
  // stored 1: negated, its low eight bits are 255.
  rig.record().invert = 254;
  // Without this the second repaint would be counted on top of the first 15 calls.
  rig.host.clear_calls();
  draw_panel(rig.host.record(), rig.host.panel().handle, rig.record());
  EXPECT_EQ(rig.host.calls().size(), 14u);
}

// Each record gets the pictures in its own channel order, and the stored
// pictures are never converted twice.
TEST(Panel, PicturesInEachRecordsChannelOrder) {
  hostsim::HostOptions bgra;
  bgra.channel_position = hostsim::ChannelOrder{{2, 1, 0, 3}};
  PluginRig a, b(hostsim::make_image(8, 4), bgra), c;
  // The opening order matters: c opens after b and shares a's channel order, so a conversion for b
  // that altered the stored pictures would show up in c.
  for (PluginRig* rig : {&a, &b, &c}) rig->open_panel();
  // Height 99 singles out the body; the header picture is 15 high and the invert picture 42.
  auto body_of = [](PluginRig& rig) -> const hostsim::PanelDrawing& {
    for (const hostsim::PanelDrawing& d : rig.host.panel().drawn)
      if (d.kind == hostsim::PanelDrawing::kImage && d.height == 99) return d;
    throw std::runtime_error("no body picture drawn");
  };
  const hostsim::PanelDrawing& body_a = body_of(a);
  const hostsim::PanelDrawing& body_b = body_of(b);
  const hostsim::PanelDrawing& body_c = body_of(c);
  ASSERT_EQ(body_a.width, 66);
  ASSERT_EQ(body_a.pixels.size(), 66u * 99u);
  // A step of 97 in rows of 66 moves 31 columns on each time, so the 68 samples reach every column
  // without comparing all 6534 pixels.
  for (size_t i = 0; i < body_a.pixels.size(); i += 97) {
    // The conversion works in place, so it is given copies and the shared picture stays as stored.
    uint32_t want_a = panel_body_pixels[i], want_b = panel_body_pixels[i];
    convert_to_host_order(&want_a, 1, a.host.record());
    convert_to_host_order(&want_b, 1, b.host.record());
    ASSERT_EQ(body_a.pixels[i], want_a) << i;
    ASSERT_EQ(body_b.pixels[i], want_b) << i;
    ASSERT_EQ(body_c.pixels[i], want_a) << i;
  }
}

TEST(PanelPainter, TellingPixels) {
  PluginRig rig;
  rig.open_panel();
  const int32_t scale = 4;
  const hostsim::Image picture = hostsim::paint_panel(rig.host.panel(), rig.host.options().channel_position, scale);
  ASSERT_EQ(picture.width, 66 * scale);
  ASSERT_EQ(picture.height, 131 * scale);
  // Takes panel units and truncates to a painted pixel: at scale 4, (5.0, 84.07) reads pixel (20,
  // 336).
  auto rgb = [&](double x, double y) {
    const auto px = static_cast<int32_t>(x * scale), py = static_cast<int32_t>(y * scale);
    return std::array<int, 3>{hostsim::pixel_byte(picture, px, py, 0), hostsim::pixel_byte(picture, px, py, 1),
                              hostsim::pixel_byte(picture, px, py, 2)};
  };
  const auto ball = rgb(33.5, 84.5);
  EXPECT_GT(ball[2], 150) << "ball centre should be blue";
  EXPECT_LT(ball[0], 80);
  const auto rim = rgb(12.2, 63.2);  // on the rim, left of the top
  EXPECT_GT(rim[0], 150) << "rim should be bronze";
  EXPECT_GT(rim[0], rim[2] + 80);
  // x 5 is midway along the tip, which runs from 3 to 7 with the default clips.
  const auto tip = rgb(5.0, 84.07);  // on the red tip of the start needle
  EXPECT_EQ(tip, (std::array<int, 3>{255, 0, 0}));
}

}  // namespace
