#include <gtest/gtest.h>

#include "hostsim/session.h"

namespace {

TEST(Session, ParsesEveryStep) {
  const char* text =
      "# a comment\n"
      "open\n"
      "parameters 0\n"
      "event opened\n"
      "event 300\n"
      "move -5 70\n"
      "click invert\n"
      "click 42\n"
      "slide shift -30\n"
      "answer choice first\n"
      "answer number keep\n"
      "answer number -7\n"
      "answer file c:\\a b\\c.tga\n"
      "answer cancel\n"
      "undo\n"
      "prefer fran\\xE7ais\n"
      "snapshot panel p.png 2\n"
      "snapshot view v.png\n"
      "about\n"
      "\n"
      "   \r\n";
  const hostsim::ParsedSession s = hostsim::parse_session(text, "t.session");
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.steps.size(), 18u);
  EXPECT_EQ(s.steps[14].text,
            "fran\xE7"
            "ais");
  EXPECT_EQ(s.steps[3].a, 300);
  EXPECT_EQ(s.steps[4].a, -5);
  EXPECT_EQ(s.steps[4].b, 70);
  EXPECT_EQ(s.steps[5].a, 3);
  EXPECT_EQ(s.steps[7].b, -30);
  EXPECT_EQ(s.steps[11].text, "c:\\a b\\c.tga");
  EXPECT_EQ(s.steps[15].a, 2);
  EXPECT_EQ(s.steps[15].line, 17);
}

TEST(Session, BadLinesNameFileAndLineAndStopEverything) {
  struct Case {
    const char* line;
    const char* want;
  };
  const Case cases[] = {
      {"jump", "t.session:2: cannot read the step 'jump'"},
      {"click nowhere", "t.session:2: unknown control 'nowhere'"},
      {"slide start", "t.session:2: cannot read the step 'slide start'"},
      {"slide start 99999999999", "t.session:2: the step '99999999999' is not a 32-bit number"},
      {"move 1", "t.session:2: cannot read the step 'move 1'"},
      {"move 1 x", "t.session:2: cannot read the step 'move 1 x'"},
      {"event sideways", "t.session:2: unknown event 'sideways'"},
      {"answer number lots", "t.session:2: the number 'lots' is not a 32-bit number"},
      {"answer choice maybe", "t.session:2: cannot read the step 'answer choice maybe'"},
      {"snapshot panel p.png 0", "t.session:2: the scale must be 1 to 32"},
      {"parameters", "t.session:2: cannot read the step 'parameters'"},
  };
  for (const Case& c : cases) {
    const hostsim::ParsedSession s = hostsim::parse_session(std::string("open\n") + c.line + "\nabout\n", "t.session");
    EXPECT_EQ(s.error, c.want);
    EXPECT_TRUE(s.steps.empty()) << c.line;
  }
}

}  // namespace
