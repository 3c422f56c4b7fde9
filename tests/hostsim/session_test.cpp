/*
 * Checks session scripts from text to finished run, then three helpers beside them. The parsing
 * tests turn script text into steps and compare each with its line and source, make sure that one
 * bad line leaves no steps, and send quoted texts through quoting and back. The playing tests go
 * through play, which parses a script, runs its steps against the plug-in on a simulated host, and
 * returns the failure, the warnings and the file answers for comparison. The last tests call the
 * file dialog rule, the viewer picture and the code page decoder directly with small tables of
 * cases.
 */
#include <gtest/gtest.h>

#include "host/panel_interface.h"

#include "hostsim/base/cp1252.h"
#include "hostsim/engine/session.h"
#include "hostsim/files/viewer_picture.h"
#include "hostsim/sim/commands.h"
#include "support/project_rig.h"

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
  ASSERT_EQ(s.error.text(), "");
  // Fatal on purpose: the loop below reads one step for each of the 18 rows in want, and a shorter
  // list would be read past its end.
  ASSERT_EQ(s.steps.size(), 18u);
  using K = hostsim::Step;
  // What a and b hold depends on the kind: an event or control number in a, a slide's value in b,
  // both coordinates for a move, the scale in a for a panel snapshot. Names are resolved to
  // numbers already, while source keeps the line as written, escapes included.
  const struct Want {
    K::Kind kind;
    int32_t a, b;
    std::string text;
    int line;
    const char* source;
  } want[] = {
      {K::kOpen, 0, 0, "", 2, "open"},
      {K::kParameters, 0, 0, "", 3, "parameters 0"},
      {K::kEvent, EVT_PANEL_OPENED, 0, "", 4, "event opened"},
      {K::kEvent, 300, 0, "", 5, "event 300"},
      {K::kMove, -5, 70, "", 6, "move -5 70"},
      {K::kClick, CTL_INVERT, 0, "", 7, "click invert"},
      {K::kClick, 42, 0, "", 8, "click 42"},
      {K::kSlide, CTL_SHIFT, -30, "", 9, "slide shift -30"},
      {K::kAnswerChoice, 1, 0, "", 10, "answer choice first"},
      {K::kAnswerKeep, 0, 0, "", 11, "answer number keep"},
      {K::kAnswerNumber, -7, 0, "", 12, "answer number -7"},
      {K::kAnswerFile, 0, 0, "c:\\a b\\c.tga", 13, "answer file c:\\a b\\c.tga"},
      {K::kAnswerCancel, 0, 0, "", 14, "answer cancel"},
      {K::kUndo, 0, 0, "", 15, "undo"},
      {K::kPrefer, 0, 0,
       "fran\xE7"
       "ais",
       16, "prefer fran\\xE7ais"},
      {K::kSnapshotPanel, 2, 0, "p.png", 17, "snapshot panel p.png 2"},
      {K::kSnapshotView, 0, 0, "v.png", 18, "snapshot view v.png"},
      {K::kAbout, 0, 0, "", 19, "about"},
  };
  for (size_t i = 0; i < std::size(want); ++i) {
    const hostsim::Step& got = s.steps[i];
    EXPECT_EQ(got.kind, want[i].kind) << want[i].source;
    EXPECT_EQ(got.a, want[i].a) << want[i].source;
    EXPECT_EQ(got.b, want[i].b) << want[i].source;
    EXPECT_EQ(got.text, want[i].text) << want[i].source;
    EXPECT_EQ(got.line, want[i].line) << want[i].source;
    EXPECT_EQ(got.source, want[i].source) << want[i].source;
  }
  // The literal is split because a hex escape in C++ takes every hex digit that follows, so the a
  // of "ais" would otherwise become part of it.
  EXPECT_EQ(s.steps[14].text,
            "fran\xE7"
            "ais");
  EXPECT_EQ(s.steps[3].a, 300);
  EXPECT_EQ(s.steps[4].a, -5);
  EXPECT_EQ(s.steps[4].b, 70);
  // The table compares this step with CTL_INVERT, which follows the header; the bare 3 fails if
  // the control is renumbered.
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
      {"answer file \"open",
       "t.session:2: cannot read the quoted text \"open: a quote left open, or an unknown escape"},
      {"answer file \"a\" b", "t.session:2: a quoted file name is the whole rest of the line"},
      {"snapshot view \"v\\q.png\"",
       "t.session:2: cannot read the quoted text \"v\\q.png\": a quote left open, or an "
       "unknown escape"},
  };
  for (const Case& c : cases) {
    const hostsim::ParsedSession s = hostsim::parse_session(std::string("open\n") + c.line + "\nabout\n", "t.session");
    EXPECT_EQ(s.error.text(), c.want);
    // The good open before the bad line must be dropped too, so that no part of a faulty session
    // can run.
    EXPECT_TRUE(s.steps.empty()) << c.line;
  }
}

// Any bytes, quoted, come back from every step that takes a text, and the
// line they stand on stays one line.
TEST(Session, QuotedTextsKeepEveryByte) {
  // Byte 0 is left out; the other 255 values are covered.
  std::string every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  // The text with line breaks would add steps of its own if its newlines got through unescaped.
  // The last one is four characters, a backslash and x41, and must not come back as the letter A.
  const std::string texts[] = {every, "", " lead and trail ", "\"", "\\", "a\nslide start 100\nclick save", "\\x41"};
  for (const std::string& text : texts) {
    const std::string q = hostsim::session_quoted(text);
    EXPECT_EQ(q.find_first_of("\r\n"), std::string::npos) << q;
    const hostsim::ParsedSession s = hostsim::parse_session(
        "answer file " + q + "\nsnapshot view " + q + " checker\nsnapshot panel " + q + " 2\nprefer " + q + "\n", "q");
    ASSERT_FALSE(s.error) << s.error.text();
    // Exactly four steps, one for each line built above. Two of those lines carry a word after the
    // closing quote, so the parser must also find where the text ends.
    ASSERT_EQ(s.steps.size(), 4u) << q;
    for (const hostsim::Step& step : s.steps) EXPECT_EQ(step.text, text) << step.source;
  }
  // A text as typed stays as typed, quotes inside it and all.
  const auto typed = hostsim::parse_session("answer file c:\\a \"b\".png\n", "t");
  ASSERT_EQ(typed.steps.size(), 1u);
  EXPECT_EQ(typed.steps[0].text, "c:\\a \"b\".png");
}

}  // namespace

namespace {

struct Played {
  hostsim::SessionFailure failure;
  std::vector<std::string> warnings;      // "LINE: text"
  std::vector<std::string> file_answers;  // as the plug-in got them
};

// Plays a session through the linked plug-in on a layer of five images, the
// host's file dialog on as in the program.
Played play(const std::string& text, bool strict_answers) {
  hostsim::HostOptions options;
  options.strict_answers = strict_answers;
  PluginRig rig(small_project({5}), options);
  rig.host.answers().as_file_dialog = true;
  const hostsim::ParsedSession session = hostsim::parse_session(text, "s.session");
  // Not fatal, because ASSERT macros need a function returning void. A script that does not parse
  // is reported here, and the run goes on with its empty step list.
  EXPECT_EQ(session.error.text(), "");
  Played out;
  hostsim::SessionHooks hooks;
  hooks.warn = [&](int line, const std::string& w) { out.warnings.push_back(std::to_string(line) + ": " + w); };
  out.failure = hostsim::run_session(rig.host, session.steps, hooks, "s.session");
  // The answers are read from the host's own call record. The operation is tested first, so
  // texts[0] is looked at only for commands, and rfind from position 0 is a prefix test.
  for (const hostsim::Call& c : rig.host.calls())
    if (c.op == "host_command" && c.texts[0].rfind("TV_ReqFile", 0) == 0) out.file_answers.push_back(c.answer);
  return out;
}

// The expected line numbers below rest on these being exactly three lines.
const char kOpened[] = "open\nparameters 0\nevent opened\n";  // lines 1 to 3

}  // namespace

// Every question the session left unanswered, every answer refused and asked
// again, every number outside the asked bounds and every answer never asked
// for is a warning at its line; strict answers make the first one an error.
TEST(Session, WarningsNameTheirLineAndStrictMakesThemErrors) {
  struct Case {
    const char* name;
    std::string steps;  // from line 4
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"all answered",
       "answer file c:\\r\\m.png\nanswer number 1\nanswer number 2\nanswer choice first\nclick save\n",
       {}},
      {"no file answer", "click save\n", {"4: no answer queued for the file request: it was cancelled"}},
      {"a refused answer",
       "answer file c:\\a|b.png\nclick save\n",
       {"5: the plug-in refused the file answer 'c:\\a|b.png' and asked again",
        "5: no answer queued for the file request: it was cancelled"}},
      {"no numbering choice",
       "answer file c:\\r\\m.png\nanswer number 1\nanswer number 2\nclick save\n",
       {"7: no answer queued for the question 'Select the numering mode you want for stills.': took the second "
        "button, 'Relative'"}},
      {"a number kept",
       "answer file c:\\r\\m.png\nanswer number 1\nanswer choice first\nclick save\n",
       {"7: no answer queued for 'Enter LAST frame to save': kept the proposed 0"}},
      {"a number outside the layer",
       "answer file c:\\r\\m.png\nanswer number 1\nanswer number 99\nanswer choice first\nclick save\n",
       {"8: the answer 99 to 'Enter LAST frame to save' is outside the 0 to 4 asked for"}},
      {"answers never asked for",
       "answer choice first\nanswer number 3\nclick invert\n",
       {"4: this choice answer was never asked for", "5: this number answer was never asked for"}},
  };
  for (const Case& c : cases) {
    const Played lenient = play(kOpened + c.steps, false);
    EXPECT_FALSE(lenient.failure) << c.name << ": " << lenient.failure.problem.text();
    EXPECT_EQ(lenient.warnings, c.warnings) << c.name;
    const Played strict = play(kOpened + c.steps, true);
    // A session without warnings must pass a strict run as well, and front() below needs a list
    // that is not empty.
    if (c.warnings.empty()) {
      EXPECT_FALSE(strict.failure) << c.name;
      continue;
    }
    EXPECT_EQ(strict.failure.kind, hostsim::SessionFailure::kStep) << c.name;
    const std::string& first = c.warnings.front();
    // Turns "4: text" into "s.session:4: text" by cutting at the first colon; later colons, as in
    // a file path, stay in the text. Only the first warning counts, since a strict run stops
    // there.
    EXPECT_EQ(strict.failure.problem.text(), "s.session:" + first.substr(0, first.find(':')) + ":" +
                                                 first.substr(first.find(':') + 1) + " (warnings stop a strict run)")
        << c.name;
  }
}

// A step that cannot run where the session puts it is the session's fault.
TEST(Session, AStepOutOfOrderIsASessionError) {
  // The script parses, as order is checked only when steps run, and it fails even without strict
  // answers.
  const Played p = play("click save\nopen\n", false);
  EXPECT_EQ(p.failure.kind, hostsim::SessionFailure::kStep);
  EXPECT_EQ(p.failure.problem.text(), "s.session:1: this step cannot run here: PI_Msg before PI_Open");
}

TEST(Session, FileAnswersAsTheFileDialogGivesThem) {
  struct Case {
    const char* typed;
    const char* proposed_folder;
    const char* given;
  };
  const Case cases[] = {
      {"renders/m.png", "c:\\", "c:\\renders\\m.png"},
      {"plate_matte", "c:\\", "c:\\plate_matte"},
      {"m.png", "d:\\shots\\", "d:\\shots\\m.png"},
      {"m.png", "", "c:\\m.png"},
      {"e:/out/m.tga", "c:\\", "e:\\out\\m.tga"},
      {"\\\\server\\share\\m.png", "c:\\", "\\\\server\\share\\m.png"},
      {"Cancel", "c:\\", "Cancel"},
      {"", "c:\\", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(hostsim::file_dialog_answer(c.typed, c.proposed_folder), c.given) << c.typed;
  // Through the plug-in: a name typed without a folder is taken, not refused.
  const Played p = play(std::string(kOpened) + "answer file plate_matte.png\nanswer choice first\nclick save\n", false);
  // Comparing the whole list also proves there was one request only: a refused name would have
  // been asked for again.
  EXPECT_EQ(p.file_answers, std::vector<std::string>{"c:\\plate_matte.png"});
}

TEST(ViewerPicture, OpaqueOrOverACheckerboard) {
  // Blue first, unlike the RGBA order of the results, so swapped channels would show.
  const hostsim::ChannelOrder bgra{{2, 1, 0, 3}};
  hostsim::Image view = hostsim::make_image(16, 1);
  view.pixels[0] = hostsim::host_pixel(bgra, 200, 100, 50, 0);    // fully transparent
  view.pixels[9] = hostsim::host_pixel(bgra, 200, 100, 50, 255);  // opaque, in the second square
  const auto opaque = hostsim::viewer_picture(view, bgra, false);
  const hostsim::ChannelOrder rgba = hostsim::ChannelOrder::rgba();
  // The stored alpha is 0, yet the plain view shows the colour as opaque.
  EXPECT_EQ(hostsim::rgba_of(opaque.pixels[0], rgba), (std::array<uint8_t, 4>{200, 100, 50, 255}));
  const auto checker = hostsim::viewer_picture(view, bgra, true);
  EXPECT_EQ(hostsim::rgba_of(checker.pixels[0], rgba), (std::array<uint8_t, 4>{0xCC, 0xCC, 0xCC, 255}));
  EXPECT_EQ(hostsim::rgba_of(checker.pixels[9], rgba), (std::array<uint8_t, 4>{200, 100, 50, 255}));
  EXPECT_EQ(hostsim::rgba_of(checker.pixels[8], rgba)[0], 0x99);  // transparent black over the dark square
}

TEST(Cp1252, DecodesThroughTheCodePageAndSaysWhenItCannotRoundTrip) {
  struct Case {
    std::string bytes;
    std::string utf8;
    bool exact;
  };
  const Case cases[] = {
      {"Lens_M", "Lens_M", true},
      {"fran\xE7"
       "ais",
       "fran\xC3\xA7"
       "ais",
       true},                                        // Latin-1's half: the byte's own code point
      {"\x80 \x9F", "\xE2\x82\xAC \xC5\xB8", true},  // the euro sign and Y with diaeresis
      {"\x81", "\xC2\x81", false},                   // undefined: the C1 control, and no way back
      {"a\x9D", "a\xC2\x9D", false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so the check fails if the decoder leaves the
    // flag unset.
    bool exact = !c.exact;
    EXPECT_EQ(hostsim::utf8_from_cp1252(c.bytes, exact), c.utf8) << c.utf8;
    EXPECT_EQ(exact, c.exact) << c.utf8;
  }
}
