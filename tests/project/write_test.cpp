/*
 * Checks the write button, which replaces the images of a chosen range with their grey views. The
 * click asks for confirmation, queries the current layer and its description, asks for the first
 * and last image, and then goes through the range and back to the clicked image. The tests follow
 * that order and show where each early end stops it. Results are read from the committed project
 * after the panel closes, and then undone.
 */
#include <gtest/gtest.h>

#include "support/project_rig.h"

namespace {

using Commands = std::vector<std::string>;

TEST(Write, RangeIsWrittenAndTheLastImageIsTakenIn) {
  struct Case {
    const char* name;
    int32_t count, clicked, start, end;
    Commands images;  // the image changes, in order
  };
  // Changing to another image is what completes the last written one. Going back to the clicked
  // image normally does this, but not when the range ends on that very image: then a neighbour is
  // visited first. For 5 to 7 with 7 clicked, that is image 6; for image 0 alone there is none
  // before it, so image 1 serves.
  const Case cases[] = {
      {"clicked outside the range",
       10,
       2,
       5,
       7,
       {"tv_layerimage 5", "tv_layerimage 6", "tv_layerimage 7", "tv_layerimage 2"}},
      {"clicked inside the range",
       10,
       6,
       5,
       7,
       {"tv_layerimage 5", "tv_layerimage 6", "tv_layerimage 7", "tv_layerimage 6"}},
      {"clicked is the last of the range",
       10,
       7,
       5,
       7,
       {"tv_layerimage 5", "tv_layerimage 6", "tv_layerimage 7", "tv_layerimage 6", "tv_layerimage 7"}},
      {"a range of the clicked image alone, at the layer's start",
       10,
       0,
       0,
       0,
       {"tv_layerimage 0", "tv_layerimage 1", "tv_layerimage 0"}},
      {"a range of one image", 10, 3, 8, 8, {"tv_layerimage 8", "tv_layerimage 3"}},
  };
  for (const Case& c : cases) {
    // The second layer has no part in the write; it is there to show that other layers stay as
    // they were.
    PluginRig rig(small_project({c.count, 2}, 0, c.clicked));
    rig.open_panel();
    rig.record().start = 10;
    rig.record().end = 240;
    const hostsim::Project before = rig.host.project();
    // Choice 1 is "Yes", the first answer offered; 0 is "No".
    rig.host.answers().choices = {1};
    rig.host.answers().numbers = {c.start, c.end};
    EXPECT_EQ(rig.host.msg(EVT_BUTTON_CLICKED, {CTL_WRITE}), 1) << c.name;
    Commands images;
    for (const std::string& cmd : hostsim::commands_of(rig.host.calls()))
      if (cmd.rfind("tv_layerimage", 0) == 0) images.push_back(cmd);
    EXPECT_EQ(images, c.images) << c.name;
    EXPECT_EQ(hostsim::texts_of(rig.host.calls(), "host_ask_choice"),
              (Commands{"This Will Copy alpha to layer(s).\nAre ou sure?", "Yes", "No"}));
    rig.host.msg(EVT_PANEL_CLOSED);
    const hostsim::Project& after = rig.host.committed_project();
    for (int32_t j = 0; j < c.count; ++j) {
      const hostsim::Image& original = image_of(before, 0, j);
      // Both ends belong to the range: 5 to 7 changes three images.
      const bool in_range = j >= c.start && j <= c.end;
      EXPECT_EQ(image_of(after, 0, j), in_range ? grey_view(original, rig.record()) : original)
          << c.name << ": image " << j;
    }
    for (int32_t j = 0; j < 2; ++j) EXPECT_EQ(image_of(after, 1, j), image_of(before, 1, j));
    EXPECT_TRUE(rig.host.violations().empty()) << c.name;
    // One undo must bring back the whole range, not just its last image.
    ASSERT_TRUE(rig.host.undo());
    for (int32_t j = 0; j < c.count; ++j) EXPECT_EQ(image_of(rig.host.project(), 0, j), image_of(before, 0, j));
  }
}

TEST(Write, NoEndsBeforeTheRange) {
  PluginRig rig(small_project({4}));
  rig.open_panel();
  rig.host.answers().choices = {0};
  // Declining still returns 1, unlike a cancelled save, which returns 0.
  EXPECT_EQ(rig.host.msg(EVT_BUTTON_CLICKED, {CTL_WRITE}), 1);
  EXPECT_EQ(rig.ops(), (std::vector<std::string>{"host_ask_choice"}));
}

TEST(Write, EmptyRangeTouchesNothing) {
  PluginRig rig(small_project({4}));
  rig.open_panel();
  rig.host.answers().choices = {1};
  rig.host.answers().numbers = {3, 1};
  rig.host.msg(EVT_BUTTON_CLICKED, {CTL_WRITE});
  const Commands commands = hostsim::commands_of(rig.host.calls());
  // The layer is queried before the numbers are asked, so these two commands are expected even
  // though the range 3 to 1 is empty.
  EXPECT_EQ(commands, (Commands{"tv_layerCurrentId", "tv_layerinfo 100"}));
  EXPECT_EQ(rig.ops().back(), "host_ask_number");
}

TEST(Write, UnknownLayerImagesEndBeforeTheQuestions) {
  struct Case {
    const char* name;
    std::map<std::string, std::deque<std::string>> scripted;
    size_t commands;
  };
  // The command count shows where the write stopped: after 2, the description was asked for and
  // could not be used; after 1, the id was refused before it reached a command.
  const Case cases[] = {
      {"no description", {{"tv_layerinfo", {"ERROR no such layer"}}}, 2},
      // A line break in the id would make "tv_layerinfo %s" two commands.
      {"a line break in the id", {{"tv_layercurrentid", {"7\ntv_layerimage 0"}}}, 1},
  };
  for (const Case& c : cases) {
    PluginRig rig(small_project({4}));
    rig.open_panel();
    rig.host.answers().choices = {1};
    rig.host.answers().commands = c.scripted;
    rig.host.msg(EVT_BUTTON_CLICKED, {CTL_WRITE});
    EXPECT_EQ(hostsim::count_of(rig.host.calls(), "host_ask_number"), 0u) << c.name;
    EXPECT_EQ(hostsim::commands_of(rig.host.calls()).size(), c.commands) << c.name;
    EXPECT_TRUE(rig.host.violations().empty()) << c.name;
  }
}

}  // namespace
