/*
 * Checks how the range of frames to save is settled. The layer's bounds are read from the host's
 * description text, the remembered selection is clamped to them, and the host then asks for the
 * first and the last frame with the clamped values as defaults. The result goes back into the
 * instance record, so the panel must be open and the canned answers set before ask_frame_range
 * runs.
 */
#include <gtest/gtest.h>

#include "project/frame_range.h"
#include "support/project_rig.h"

namespace {

TEST(FrameRange, ClampsThenAsks) {
  struct Case {
    const char* name;
    const char* description;  // null: the project's own
    int32_t first_image, count;
    int32_t remembered_start, remembered_end;
    int32_t want_start, want_end;
    int32_t want_min, want_max;
  };
  // Each end is clamped on its own and the two are never swapped: 30 and 3 in a layer of 10 to 20
  // become 20 and 10, and 50 and 20 inside 0 to 99 stay crossed. With bounds reported as 10 and 5,
  // a remembered 7 breaks both; the start ends at 5 and the end at 10, so the two ends don't
  // settle such a conflict the same way.
  const Case cases[] = {
      {"inside", nullptr, 10, 11, 5, 25, 10, 20, 10, 20},
      {"crossed outside", nullptr, 10, 11, 30, 3, 20, 10, 10, 20},
      {"crossed inside stays", nullptr, 0, 100, 50, 20, 50, 20, 0, 99},
      {"full range", nullptr, 0, 100, 0, 99, 0, 99, 0, 99},
      {"host reports first above last", "L 0 1 Color Normal 10 5", 0, 3, 7, 7, 5, 10, 10, 5},
      {"white space in field 5 shifts the fields", "L 0 1 Color x y 5 9", 0, 3, 0, 0, 0, 0, 0, 0},
      {"a shifted number is taken from its new place", "L 0 1 Co lor 5 9", 0, 3, 0, 20, 5, 9, 5, 9},
  };
  for (const Case& c : cases) {
    PluginRig rig(small_project({c.count}, 0, c.first_image, c.first_image));
    rig.open_panel();
    rig.record().selectionstart = c.remembered_start;
    rig.record().selectionend = c.remembered_end;
    // A canned reply takes the place of the description the simulated host would give for its own
    // layer.
    if (c.description) rig.host.answers().commands["tv_layerinfo"] = {c.description};
    const FrameRange range = ask_frame_range(rig.host.record(), rig.record());
    const auto commands = hostsim::commands_of(rig.host.calls());
    ASSERT_EQ(commands.size(), 2u) << c.name;
    EXPECT_EQ(commands[0], "tv_layerCurrentId");
    EXPECT_EQ(commands[1], "tv_layerinfo 100");
    // The one case that can't be parsed is picked by its name, so this text must match the
    // table's. There the sixth field is "y", not a number, and the user is asked nothing.
    const bool asks = std::string(c.name) != "white space in field 5 shifts the fields";
    EXPECT_EQ(range.known, asks) << c.name;
    if (!asks) {
      EXPECT_EQ(hostsim::count_of(rig.host.calls(), "host_ask_number"), 0u) << c.name;
      continue;
    }
    EXPECT_EQ(rig.record().selectionstart, c.want_start) << c.name;
    EXPECT_EQ(rig.record().selectionend, c.want_end) << c.name;
    // The range handed on is the one the record remembers, inside the layer as described.
    EXPECT_EQ(range.first, c.want_start) << c.name;
    EXPECT_EQ(range.last, c.want_end) << c.name;
    EXPECT_EQ(range.layer_first, c.want_min) << c.name;
    EXPECT_EQ(range.layer_last, c.want_max) << c.name;
    std::vector<const hostsim::Call*> asked;
    for (const hostsim::Call& call : rig.host.calls())
      if (call.op == "host_ask_number") asked.push_back(&call);
    ASSERT_EQ(asked.size(), 2u) << c.name;
    const std::string bounds = "(min: " + std::to_string(c.want_min) + "   max: " + std::to_string(c.want_max) + ")";
    EXPECT_EQ(asked[0]->texts[0], "Enter FIRST frame to save\n" + bounds) << c.name;
    EXPECT_EQ(asked[1]->texts[0], "Enter LAST frame to save\n" + bounds) << c.name;
    // The arguments are the default, the minimum and the maximum. No answers are set here, so the
    // record keeps the clamped defaults.
    EXPECT_EQ(asked[0]->args, (std::vector<int64_t>{c.want_start, c.want_min, c.want_max})) << c.name;
    EXPECT_EQ(asked[1]->args, (std::vector<int64_t>{c.want_end, c.want_min, c.want_max})) << c.name;
  }
}

TEST(FrameRange, AnswersLandInTheRecord) {
  PluginRig rig(small_project({10}));
  rig.open_panel();
  // The second question gets no number, so the end keeps its remembered 8, which lies inside the
  // layer's 0 to 9.
  rig.host.answers().numbers = {3, std::nullopt};
  rig.record().selectionend = 8;
  ask_frame_range(rig.host.record(), rig.record());
  EXPECT_EQ(rig.record().selectionstart, 3);
  EXPECT_EQ(rig.record().selectionend, 8);
}

TEST(FrameRange, AnswersBeyondTheBoundsAreBroughtBack) {
  PluginRig rig(small_project({10}));
  rig.open_panel();
  // These are the smallest and largest int32_t, brought back to 0 and 9. The smallest is written
  // as a subtraction because 2147483648 doesn't fit an int.
  rig.host.answers().numbers = {-2147483647 - 1, 2147483647};
  ask_frame_range(rig.host.record(), rig.record());
  EXPECT_EQ(rig.record().selectionstart, 0);
  EXPECT_EQ(rig.record().selectionend, 9);
}

TEST(FrameRange, DescriptionScanning) {
  struct Case {
    const char* text;
    bool ok;
    int32_t first, last;
  };
  // Leading blanks, tabs, signs and trailing text are accepted, and numbers too large for int32_t
  // stop at its limits instead of wrapping.
  const Case cases[] = {
      {"L 0 1 Color Normal 10 20", true, 10, 20},
      {"  L\t0 1 Color Normal -4 +7 extra", true, -4, 7},
      {"L 0 1 Color Normal 10", false, 0, 0},
      {"L 0 1 Color Normal x 20", false, 0, 0},
      {"L 12abc 1 Color Normal 10 20", false, 0, 0},  // "abc" is read as the next number and fails
      {"L 0 1 Color Normal 99999999999 -99999999999", true, INT32_MAX, INT32_MIN},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t first = 0, last = 0;
    EXPECT_EQ(scan_layer_description(c.text, first, last), c.ok) << c.text;
    // The outputs are compared only after a successful scan; nothing is promised about them when
    // it fails.
    if (c.ok) {
      EXPECT_EQ(first, c.first) << c.text;
      EXPECT_EQ(last, c.last) << c.text;
    }
  }
}

}  // namespace
