/*
 * Clicks the panel's layer and image buttons against a simulated host and checks what the plug-in
 * asks of it. The table-driven test builds a small project, opens the panel, scripts the host's
 * answers, sends one click, and then compares the commands, the rendering and the answer buffers.
 * The other test makes two clicks in one session and checks that the images passed on the way keep
 * their pixels.
 */
#include <gtest/gtest.h>

#include "support/project_rig.h"

namespace {

using Commands = std::vector<std::string>;

TEST(Navigation, CommandSequences) {
  struct Case {
    const char* name;
    std::vector<int32_t> layers;
    size_t layer;
    int32_t image;
    int32_t button;
    // Keyed by the command name in lower case, although the commands go out as "TV_Layergetid"; a
    // command without an entry gets the simulated host's own answer.
    std::map<std::string, std::deque<std::string>> scripted;
    Commands want;
    bool renders;
  };
  // The two layers have the ids 100 and 101 at positions 0 and 1. Up from position 1 therefore
  // asks for the id at position 0 and sets layer 100. An image answer is read as a leading number:
  // " 12abc" counts as 12, so next asks for 13.
  const Case cases[] = {
      {"top layer, up", {2, 2}, 0, 0, CTL_LAYER_UP, {}, {"TV_Layercurrentid", "TV_Layergetpos 100"}, false},
      {"second layer, up",
       {2, 2},
       1,
       0,
       CTL_LAYER_UP,
       {},
       {"TV_Layercurrentid", "TV_Layergetpos 101", "TV_Layergetid 0", "TV_Layerset 100"},
       true},
      {"lowest layer, down",
       {2, 2},
       1,
       0,
       CTL_LAYER_DOWN,
       {},
       {"TV_Layercurrentid", "TV_Layergetpos 101", "TV_Layergetid 2"},
       false},
      {"down",
       {2, 2},
       0,
       1,
       CTL_LAYER_DOWN,
       {},
       {"TV_Layercurrentid", "TV_Layergetpos 100", "TV_Layergetid 1", "TV_Layerset 101"},
       true},
      {"small none is a layer id 0",
       {2, 2},
       1,
       0,
       CTL_LAYER_DOWN,
       {{"tv_layergetid", {"none"}}},
       {"TV_Layercurrentid", "TV_Layergetpos 101", "TV_Layergetid 2", "TV_Layerset 0"},
       true},
      {"NONE with more after it is no end",
       {2, 2},
       1,
       0,
       CTL_LAYER_DOWN,
       {{"tv_layergetid", {"NONE "}}},
       {"TV_Layercurrentid", "TV_Layergetpos 101", "TV_Layergetid 2", "TV_Layerset 0"},
       true},
      {"empty position answer, up",
       {2, 2},
       1,
       0,
       CTL_LAYER_UP,
       {{"tv_layergetpos", {""}}},
       {"TV_Layercurrentid", "TV_Layergetpos 101"},
       false},
      {"previous at the first image", {3}, 0, 0, CTL_PREV_IMAGE, {}, {"TV_Layergetimage", "TV_Layerimage -1"}, true},
      {"next", {3}, 0, 1, CTL_NEXT_IMAGE, {}, {"TV_Layergetimage", "TV_Layerimage 2"}, true},
      {"next after a padded number",
       {3},
       0,
       1,
       CTL_NEXT_IMAGE,
       {{"tv_layergetimage", {" 12abc"}}},
       {"TV_Layergetimage", "TV_Layerimage 13"},
       true},
  };
  for (const Case& c : cases) {
    PluginRig rig(small_project(c.layers, c.layer, c.image));
    rig.open_panel();
    // Scripted after the panel is open, so that the opening cannot use up an answer meant for the
    // click.
    rig.host.answers().commands = c.scripted;
    EXPECT_EQ(rig.host.msg(EVT_BUTTON_CLICKED, {c.button}), 1) << c.name;
    EXPECT_EQ(hostsim::commands_of(rig.host.calls()), c.want) << c.name;
    EXPECT_EQ(hostsim::count_of(rig.host.calls(), "host_update_rect"), c.renders ? 1u : 0u) << c.name;
    EXPECT_EQ(hostsim::count_of(rig.host.calls(), "host_put_block") > 0, c.renders) << c.name;
    if (!c.renders) {
      // Without a step there is no rendering, so the destination must still match the source.
      EXPECT_EQ(rig.host.destination(), rig.host.source()) << c.name;
    }
    // "TV_Layerimage" asks for no answer; every other command gets the buffer.
    for (const hostsim::Call& call : rig.host.calls())
      if (call.op == "host_command") {
        const int64_t asked = call.texts[0].rfind("TV_Layerimage", 0) == 0 ? 0 : 1;
        EXPECT_EQ(call.args, std::vector<int64_t>{asked}) << c.name << ": " << call.texts[0];
      }
  }
}

// The image left behind keeps its own pixels; the new one shows its view.
TEST(Navigation, LeavesTheImageItsPixels) {
  // The layer step keeps image number 1, so the image step after it ends at image 2 of the second
  // layer; that layer needs three images for this.
  PluginRig rig(small_project({2, 3}, 0, 1));
  rig.open_panel();
  const hostsim::Image before = image_of(rig.host.project(), 0, 1);
  rig.host.msg(EVT_BUTTON_CLICKED, {CTL_LAYER_DOWN});
  rig.host.msg(EVT_BUTTON_CLICKED, {CTL_NEXT_IMAGE});
  EXPECT_EQ(rig.host.project().current_layer, 1u);
  EXPECT_EQ(rig.host.project().current_image, 2);
  EXPECT_EQ(rig.host.destination(), grey_view(rig.host.source(), rig.record()));
  EXPECT_EQ(image_of(rig.host.project(), 0, 1), before);
  EXPECT_FALSE(rig.host.project().layers[0].images[1].changed);
  EXPECT_FALSE(rig.host.project().layers[1].images[1].changed);
  EXPECT_TRUE(rig.host.violations().empty());
}

}  // namespace
