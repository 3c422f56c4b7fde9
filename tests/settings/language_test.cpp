/*
 * Checks how the plug-in picks its language from the host's preferences and how it looks up its
 * messages. Languages are numbered from 1, here English and then French, and 0 means that no name
 * matched. The selection also sets the shared language_count, which the message lookup depends on,
 * so the tests set it themselves where it matters. Texts are compared byte by byte as
 * Windows-1252.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "settings/language.h"
#include "support/plugin_rig.h"

namespace {

const std::string kFrancais =
    "fran\xE7"
    "ais";

TEST(Language, ChoiceFromThePreferences) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> stored;
    int32_t want;
  };
  // Names match without regard to case for ASCII letters only, so the cedilla must be the byte E7
  // in either spelling. The literals are split after it because a hex escape would also swallow
  // the "a" that follows.
  const Case cases[] = {
      {"nothing stored", {}, 1},
      {"capital F",
       {{"prefered",
         "Fran\xE7"
         "ais"}},
       2},
      {"capital cedilla is another byte",
       {{"prefered",
         "FRAN\xC7"
         "AIS"},
        {"language0", "x"}},
       1},
      {"Deutsch falls to language0's default", {{"prefered", "Deutsch"}}, 2},
      {"language1 after language0", {{"prefered", "Deutsch"}, {"language0", "Italiano"}, {"language1", "English"}}, 1},
      {"none supported",
       {{"prefered", "espa\xF1ol"},
        {"language0", "Deutsch"},
        {"language1", "Italiano"},
        {"language2", "Dansk"},
        {"language3", "Suomi"}},
       1},
      {"empty passes on", {{"prefered", ""}}, 2},
      {"language3 last",
       {{"prefered", "x"},
        {"language0", "x"},
        {"language1", "x"},
        {"language2", "x"},
        {"language3",
         "FRAN\xE7"
         "AIS"}},
       2},
  };
  for (const Case& c : cases) {
    PluginRig rig;
    rig.host.settings()["multilanguage"] = c.stored;
    // Cleared first, so that the 2 expected below can only come from the selection.
    language_count = 0;
    EXPECT_EQ(select_language(rig.host.record(), kSupportedLanguages, 2), c.want) << c.name;
    EXPECT_EQ(language_count, 2) << c.name;
    // Read in the order prefered, language1, language0, language2, language3; nothing written.
    const auto keys = hostsim::texts_of(rig.host.calls(), "host_read_setting");
    // Each read records three texts with the key second, so five reads give 15 texts and the keys
    // stand at 1, 4, 7, 10 and 13.
    ASSERT_EQ(keys.size(), 15u);
    EXPECT_EQ(keys[1], "prefered");
    EXPECT_EQ(keys[4], "language1");
    EXPECT_EQ(keys[7], "language0");
    EXPECT_EQ(keys[10], "language2");
    EXPECT_EQ(keys[13], "language3");
    EXPECT_EQ(hostsim::count_of(rig.host.calls(), "host_write_setting"), 0u);
  }
}

TEST(Language, FindScansFromTheLastName) {
  const char* names[] = {"english", "English",
                         "fran\xE7"
                         "ais"};
  // The first two names differ only in case. Scanning from the end finds the second one; a scan
  // from the start would give 1.
  EXPECT_EQ(find_language(names, 3, "ENGLISH"), 2);
  EXPECT_EQ(find_language(names, 3,
                          "FRAN\xE7"
                          "AIS"),
            3);
  EXPECT_EQ(find_language(names, 3, "engl"), 0);
  EXPECT_EQ(find_language(names, 0, "english"), 0);
}

TEST(MessageTable, TextsAreTheirWindows1252Bytes) {
  // Set by hand because no selection runs in this test.
  language_count = 2;
  EXPECT_STREQ(message_text(MSG_YES, 2), "Oui");
  EXPECT_STREQ(message_text(MSG_NO, 1), "No");
  EXPECT_EQ(std::string(message_text(MSG_ABOUT, 1)).rfind("* * *   %s V%d.%2d   * * *\n\n", 0), 0u);
  EXPECT_EQ(std::string(message_text(MSG_ABOUT, 2)).rfind("* * *   %s V%d.%2d   * * *\n\n", 0), 0u);
  // "d\xE9placer": the accented letter is one byte, and the letters after it stay letters.
  EXPECT_NE(std::strstr(message_text(MSG_HELP_SHIFT_CLIPS, 2),
                        "d\xE9"
                        "place les deux"),
            nullptr);
  EXPECT_NE(std::strstr(message_text(MSG_HELP_INVERT, 2),
                        "d\xE9"
                        "grad\xE9 gris"),
            nullptr);
  EXPECT_STREQ(message_text(MSG_REQ_FILE, 2), "TV_ReqFile entrez le chemin et le nom des images \xE0 sauver|%s|%s|%s");
  EXPECT_STREQ(message_text(MSG_ASK_FIRST, 2),
               "Entrez le num\xE9ro de la premi\xE9re image \xE0 sauver\n(min: %d   max: %d)");
  for (int32_t row = 0; row < MSG_COUNT; ++row)
    for (int32_t l = 1; l <= 2; ++l) {
      const std::string text = message_text(row, l);
      EXPECT_FALSE(text.empty()) << row;
      // The cast matters where char is signed: the byte E9 would be negative there and fail the
      // comparison with 0x20.
      for (char ch : text) EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 || ch == '\n') << row << " " << l;
    }
}

TEST(MessageTable, LanguageOutsideTheTableGivesEnglish) {
  // 0 and 3 are the nearest numbers on either side of the valid 1 and 2.
  EXPECT_STREQ(message_text(MSG_YES, 0), "Yes");
  EXPECT_STREQ(message_text(MSG_YES, 3), "Yes");
}

}  // namespace
