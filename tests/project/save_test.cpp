/*
 * Runs the save button from the file request to the saved files, with the simulated host's file,
 * number and choice answers queued beforehand. A click asks for a file, splits the answer into the
 * record's folder and name, asks for the first and last image and the numbering, then shows and
 * saves the images of the range one by one before it returns to the clicked image. The tests check
 * the commands, the record, the saved pixels and the project, because a save must not alter the
 * layer. Stored settings must be in place before the panel opens, since the opening loads them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "project/save_range.h"
#include "support/project_rig.h"

namespace {

using Commands = std::vector<std::string>;

// Commands of the given name, in order.
Commands named(const hostsim::SimHost& host, const std::string& prefix) {
  // The prefix test is sensitive to case, so "tv_layerimage" here does not match the
  // "TV_Layerimage" that the navigation buttons send.
  Commands out;
  for (const std::string& c : hostsim::commands_of(host.calls()))
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

// What follows this prefix in a request is the proposed folder, the proposed name and "*.*",
// separated by bars.
const char kRequestPrefix[] = "TV_ReqFile Enter the path and name of the image to save|";

TEST(Save, WorkedExampleInBothNumberings) {
  struct Case {
    int32_t numbering;  // 1 Absolute, 0 Relative
    Commands saves;
  };
  // The range is 10 to 12 in both cases. Absolute numbering puts the image number into the file
  // name, 00010 to 00012; relative numbering counts from the first saved image, 00000 to 00002.
  const Case cases[] = {
      {1,
       {"TV_SaveImage c:\\anim\\frame00010", "TV_SaveImage c:\\anim\\frame00011", "TV_SaveImage c:\\anim\\frame00012"}},
      {0,
       {"TV_SaveImage c:\\anim\\frame00000", "TV_SaveImage c:\\anim\\frame00001", "TV_SaveImage c:\\anim\\frame00002"}},
  };
  for (const Case& c : cases) {
    PluginRig rig(small_project({20}, 0, 5));
    rig.open_panel();
    rig.host.answers().files = {"c:\\anim\\frame.tga"};
    // Used up in order: the first image of the range, then the last.
    rig.host.answers().numbers = {10, 12};
    rig.host.answers().choices = {c.numbering};
    EXPECT_EQ(rig.host.msg(EVT_BUTTON_CLICKED, {CTL_SAVE}), 1);
    EXPECT_EQ(named(rig.host, "TV_SaveImage"), c.saves);
    // The image changes are the same in both numberings, which affects file names alone. The last
    // one goes back to image 5, the one clicked.
    EXPECT_EQ(named(rig.host, "tv_layerimage"),
              (Commands{"tv_layerimage 10", "tv_layerimage 11", "tv_layerimage 12", "tv_layerimage 5"}));
    // The answer is split at its last backslash, and the extension is cut from the name:
    // "c:\\anim\\frame.tga" gives "c:\\anim" and "frame".
    EXPECT_STREQ(rig.record().path, "c:\\anim");
    EXPECT_STREQ(rig.record().name, "frame");
    // "tv_layerimage" asks for no answer; the saves and the requests get the buffer.
    for (const hostsim::Call& call : rig.host.calls())
      if (call.op == "host_command") {
        const int64_t asked = call.texts[0].rfind("tv_layerimage", 0) == 0 ? 0 : 1;
        EXPECT_EQ(call.args, std::vector<int64_t>{asked}) << call.texts[0];
      }
    const auto choice = hostsim::texts_of(rig.host.calls(), "host_ask_choice");
    EXPECT_EQ(choice, (Commands{"Select the numering mode you want for stills.", "Absolute", "Relative"}));
    // The next request proposes the folder and the cut name.
    rig.host.clear_calls();
    rig.host.msg(EVT_BUTTON_CLICKED, {CTL_SAVE});
    EXPECT_EQ(hostsim::commands_of(rig.host.calls())[0], std::string(kRequestPrefix) + "c:\\anim|frame|*.*");
    EXPECT_TRUE(rig.host.violations().empty());
  }
}

TEST(Save, FileRequestAnswers) {
  struct Case {
    const char* name;
    std::deque<std::string> answers;  // then the queue runs dry: "Cancel"
    int32_t result;
    Commands requests;  // the proposals of each request, folder|name
    const char* path;
    const char* base;
  };
  // A refused answer leads to a second request, which the dry queue cancels; hence two proposals
  // in those cases. The last backslash must be the third character or later: "a\\b.tga" is
  // refused, "c:\\frame.tga" is taken. An answer that ends with the backslash is split and stored
  // before the missing name causes a new request, so its folder stays in the record even after the
  // cancel.
  const Case cases[] = {
      {"cancel in capitals", {"CANCEL"}, 0, {"c:\\|image.any"}, "c:\\", "image.any"},
      {"cancel in small letters", {"cancel"}, 0, {"c:\\|image.any"}, "c:\\", "image.any"},
      {"empty, then cancel", {""}, 0, {"c:\\|image.any", "c:\\|image.any"}, "c:\\", "image.any"},
      {"no backslash", {"frame.tga"}, 0, {"c:\\|image.any", "c:\\|image.any"}, "c:\\", "image.any"},
      {"a word that starts with Cancel", {"Cancelled"}, 0, {"c:\\|image.any", "c:\\|image.any"}, "c:\\", "image.any"},
      {"backslash second", {"a\\b.tga"}, 0, {"c:\\|image.any", "c:\\|image.any"}, "c:\\", "image.any"},
      {"ends with the backslash", {"c:\\anim\\"}, 0, {"c:\\|image.any", "c:\\anim|"}, "c:\\anim", ""},
      {"backslash third", {"c:\\frame.tga"}, 1, {"c:\\|image.any"}, "c:", "frame"},
      {"a line break would be a second command",
       {"c:\\a\nTV_Explode\\b.tga"},
       0,
       {"c:\\|image.any", "c:\\|image.any"},
       "c:\\",
       "image.any"},
      {"a bar would shift the fields",
       {"c:\\a|b\\c.tga"},
       0,
       {"c:\\|image.any", "c:\\|image.any"},
       "c:\\",
       "image.any"},
  };
  for (const Case& c : cases) {
    PluginRig rig(small_project({3}));
    rig.open_panel();
    rig.host.answers().files = c.answers;
    rig.host.answers().choices = {0};
    EXPECT_EQ(rig.host.msg(EVT_BUTTON_CLICKED, {CTL_SAVE}), c.result) << c.name;
    Commands requests;
    for (const std::string& cmd : named(rig.host, "TV_ReqFile")) {
      // The fields are cut out by the prefix's length, which holds only if the request starts with
      // it.
      ASSERT_EQ(cmd.rfind(kRequestPrefix, 0), 0u);
      const std::string fields = cmd.substr(std::strlen(kRequestPrefix));
      requests.push_back(fields.substr(0, fields.size() - 4));  // without "|*.*"
    }
    EXPECT_EQ(requests, c.requests) << c.name;
    EXPECT_STREQ(rig.record().path, c.path) << c.name;
    EXPECT_STREQ(rig.record().name, c.base) << c.name;
    if (c.result == 0) {
      // A cancelled save ends at the file request: no layer query, no image change and no saving
      // command.
      EXPECT_EQ(hostsim::commands_of(rig.host.calls()).size(), requests.size()) << c.name;
      EXPECT_EQ(hostsim::count_of(rig.host.calls(), "host_ask_number"), 0u) << c.name;
    }
    EXPECT_TRUE(rig.host.violations().empty()) << c.name;
  }
}

// A stored folder or name that could not stand in one field of the request
// (a line break would start a second command, a bar would shift the fields)
// is proposed as an empty field; the other is proposed as stored.
TEST(Save, StoredTextsThatCannotBeAFieldAreProposedEmpty) {
  struct Case {
    const char* name;
    const char* path;
    const char* base;
    const char* want;  // folder|name as proposed
  };
  const Case cases[] = {
      {"both fit", "c:\\out", "shot.tga", "c:\\out|shot.tga"},
      {"a line break in the folder", "c:\\out\nTV_Explode", "shot.tga", "|shot.tga"},
      {"a carriage return in the name", "c:\\out", "shot\r.tga", "c:\\out|"},
      {"a bar in the folder", "c:\\a|b", "shot.tga", "|shot.tga"},
      {"a bar in the name", "c:\\out", "a|b", "c:\\out|"},
  };
  for (const Case& c : cases) {
    PluginRig rig(small_project({3}));
    // Stored before the panel opens, because that is when the record takes its texts from the
    // settings.
    rig.host.settings()["mattelens"] = {{"path", c.path}, {"name", c.base}};
    rig.open_panel();
    EXPECT_EQ(rig.host.msg(EVT_BUTTON_CLICKED, {CTL_SAVE}), 0) << c.name;  // the queue answers Cancel
    const Commands requests = named(rig.host, "TV_ReqFile");
    ASSERT_EQ(requests.size(), 1u) << c.name;
    EXPECT_EQ(requests[0], std::string(kRequestPrefix) + c.want + "|*.*") << c.name;
    EXPECT_TRUE(rig.host.violations().empty()) << c.name;
  }
}

TEST(Save, BaseNameCuts) {
  struct Case {
    const char* name;
    const char* want;
  };
  // The cut is made at the last dot, and only if at least two characters come before it. "ab.tga"
  // has its dot at index 2 and becomes "ab"; "a.tga" has it at index 1 and stays whole.
  const Case cases[] = {{"my.frame.tga", "my.frame"}, {"ab.tga", "ab"}, {"a.tga", "a.tga"}, {".tga", ".tga"},
                        {"frame", "frame"},           {"", ""}};
  for (const Case& c : cases) {
    // The cut works in place, so it needs a writable copy; the longest case takes 13 bytes with
    // its terminator.
    char name[32];
    std::strcpy(name, c.name);
    cut_extension(name);
    EXPECT_STREQ(name, c.want) << c.name;
  }
}

TEST(Save, FileNumbers) {
  struct Case {
    int32_t first_image, start, end, numbering;
    Commands saves;
  };
  // Numbers are padded with zeros to five characters, and a minus sign takes one of them: -3
  // becomes "-0003". Five is a minimum width, so 100000 keeps all six digits. In the first case
  // image 4 gets number 0 because relative numbering starts at the range, not at the layer.
  const Case cases[] = {
      {0, 4, 6, 0, {"TV_SaveImage c:\\fr00000", "TV_SaveImage c:\\fr00001", "TV_SaveImage c:\\fr00002"}},
      {0, 4, 6, 1, {"TV_SaveImage c:\\fr00004", "TV_SaveImage c:\\fr00005", "TV_SaveImage c:\\fr00006"}},
      {-3, -3, -2, 1, {"TV_SaveImage c:\\fr-0003", "TV_SaveImage c:\\fr-0002"}},
      {99999, 99999, 100000, 1, {"TV_SaveImage c:\\fr99999", "TV_SaveImage c:\\fr100000"}},
      {0, 6, 4, 1, {}},  // an empty range saves nothing, after the numbering question
  };
  for (const Case& c : cases) {
    // The layer's numbering starts at first_image, which is also the clicked image, so the
    // negative and the very large ranges lie on real images.
    PluginRig rig(small_project({8}, 0, c.first_image, c.first_image));
    rig.open_panel();
    rig.host.answers().files = {"c:\\fr.tga"};
    rig.host.answers().numbers = {c.start, c.end};
    rig.host.answers().choices = {c.numbering};
    rig.host.msg(EVT_BUTTON_CLICKED, {CTL_SAVE});
    EXPECT_EQ(named(rig.host, "TV_SaveImage"), c.saves) << c.start;
    // Asked once even when the end lies before the start.
    EXPECT_EQ(hostsim::count_of(rig.host.calls(), "host_ask_choice"), 1u);
    if (c.saves.empty()) {
      EXPECT_TRUE(named(rig.host, "tv_layerimage").empty());
    }
  }
}

// Saving leaves every image of the layer as it was; the files carry the views.
TEST(Save, ImagesKeepTheirPixelsAndFilesCarryTheViews) {
  PluginRig rig(small_project({6}, 0, 2));
  rig.open_panel();
  // A copy taken before the save; both the expected views and the final comparison are worked out
  // from it.
  const hostsim::Project before = rig.host.project();
  // Limits other than the defaults 0 and 255, so that a save which ignored the record would give
  // different pixels.
  rig.record().start = 30;
  rig.record().end = 200;
  rig.host.answers().files = {"d:\\out\\matte.png"};
  rig.host.answers().numbers = {1, 4};
  rig.host.answers().choices = {1};
  rig.host.msg(EVT_BUTTON_CLICKED, {CTL_SAVE});
  // The loop below indexes the saved files, so a wrong count must stop the test here. Image 1 is
  // the first saved and stands at index 0.
  ASSERT_EQ(rig.host.saved().size(), 4u);
  for (int32_t j = 1; j <= 4; ++j)
    EXPECT_EQ(rig.host.saved()[static_cast<size_t>(j - 1)].pixels, grey_view(image_of(before, 0, j), rig.record()))
        << j;
  // Back at the clicked image, with its view.
  EXPECT_EQ(rig.host.project().current_image, 2);
  EXPECT_EQ(rig.host.destination(), grey_view(rig.host.source(), rig.record()));
  // The pixels are compared in the committed project, after the panel is closed, so a view left
  // behind in one of the six images would show.
  rig.host.msg(EVT_PANEL_CLOSED);
  const hostsim::Project& after = rig.host.committed_project();
  for (int32_t j = 0; j < 6; ++j) EXPECT_EQ(image_of(after, 0, j), image_of(before, 0, j)) << j;
  EXPECT_TRUE(rig.host.violations().empty());
}

TEST(Save, LongTextsReachTheirCommandsWhole) {
  PluginRig rig(small_project({3}));
  // 8191 characters is the length the settings are read with, so both fields of the request are at
  // their longest.
  const std::string path(8191, 'p'), name(8191, 'n');
  rig.host.settings()["mattelens"] = {{"path", path}, {"name", name}};
  rig.open_panel();
  const std::string answer = "c:\\" + std::string(7990, 'q') + ".tga";  // 7997 characters
  // The empty answer forces a second request. The first one thus shows the long stored texts, and
  // the second supplies the long path to save under.
  rig.host.answers().files = {"", answer};
  rig.host.answers().numbers = {1, 1};
  rig.host.answers().choices = {1};
  rig.host.msg(EVT_BUTTON_CLICKED, {CTL_SAVE});
  const Commands requests = named(rig.host, "TV_ReqFile");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], std::string(kRequestPrefix) + path + "|" + name + "|*.*");
  EXPECT_EQ(named(rig.host, "TV_SaveImage"), (Commands{"TV_SaveImage c:\\" + std::string(7990, 'q') + "00001"}));
}

}  // namespace

namespace {

// Every byte but NUL travels unchanged from an answer into the saved file's
// name, except the three that would change the command: line breaks and "|".
TEST(Save, EveryOtherByteTravelsUnchanged) {
  // Odd bytes go to the folder and even ones to the name, so each part carries about half of them.
  // The backslash and the dot are left out as well, because they steer the split into folder and
  // name and the cut of the extension.
  std::string folder = "c:\\", name;
  for (int b = 1; b < 256; ++b) {
    if (b == '\n' || b == '\r' || b == '|' || b == '\\' || b == '.') continue;
    (b % 2 ? folder : name) += static_cast<char>(b);
  }
  PluginRig rig(small_project({2}));
  rig.open_panel();
  rig.host.answers().files = {folder + "\\" + name + ".tga"};
  rig.host.answers().numbers = {0, 0};
  rig.host.answers().choices = {1};
  rig.host.msg(EVT_BUTTON_CLICKED, {CTL_SAVE});
  ASSERT_EQ(rig.host.saved().size(), 1u);
  EXPECT_EQ(rig.host.saved()[0].file_name, folder + "\\" + name + "00000");
  EXPECT_EQ(rig.record().path, folder);
}

}  // namespace
