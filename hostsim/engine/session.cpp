/*
 * Reads the session language, one step a line, and plays it against a SimHost. A table of verbs
 * drives both halves: parse_session splits a line into words, finds its verb and lets the row's
 * parse function fill a Step, and SessionRunner::run later finds the row again by the step's kind
 * and calls its run function. Answer steps only queue a value in the host for a later step to
 * take, while the runner keeps the line each one came from in a matching queue. SessionRunner
 * wants the steps in order and then one call of end, which reports the answers left over.
 */
#include "hostsim/engine/session.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <optional>
#include <sstream>
#include <utility>

#include "host/panel_interface.h"
#include "hostsim/base/numbers.h"
#include "hostsim/files/panel_painter.h"

namespace hostsim {

namespace {

// The panel's controls by the names a session gives them, in the order the
// help lists them.
const std::pair<const char*, int32_t> kControls[] = {
    {"start", CTL_START},
    {"end", CTL_END},
    {"shift", CTL_SHIFT},
    {"invert", CTL_INVERT},
    {"layer-up", CTL_LAYER_UP},
    {"layer-down", CTL_LAYER_DOWN},
    {"prev-image", CTL_PREV_IMAGE},
    {"next-image", CTL_NEXT_IMAGE},
    {"save", CTL_SAVE},
    {"write", CTL_WRITE},
};

// Events that carry arguments, such as a move of the panel or a click, are not named here: they
// have verbs of their own.
const std::pair<const char*, int32_t> kEvents[] = {
    {"opened", EVT_PANEL_OPENED},
    {"closed", EVT_PANEL_CLOSED},
    {"close-a", EVT_CLOSE_REQUEST_A},
    {"close-b", EVT_CLOSE_REQUEST_B},
};

using Words = std::vector<std::string>;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// The words of a line, split at blanks; a word that opens with a double
// quote runs to the quote that closes it, blanks and all, quotes kept.
Words words_of(const std::string& line) {
  // The line snapshot panel "a b.png" 2 gives four words, the third with its quotes. A quote
  // counts only at the start of a word, so a"b c" is the two words a"b and c". No word is ever
  // empty, which lets callers look at its first character.
  Words words;
  size_t i = 0;
  while (i < line.size()) {
    if (blank(line[i])) {
      ++i;
      continue;
    }
    const size_t begin = i;
    if (line[i] == '"') {
      // The character after a backslash is stepped over, so an escaped quote does not close the
      // word.
      for (++i; i < line.size() && line[i] != '"'; ++i)
        if (line[i] == '\\') ++i;
      // Steps past the closing quote. With the quote left open, i may already be at the end, or
      // one past it after a final backslash, so it is held to the line's length; unquoted then
      // turns the word down.
      i = std::min(i + 1, line.size());
    } else {
      while (i < line.size() && !blank(line[i])) ++i;
    }
    words.push_back(line.substr(begin, i - begin));
  }
  return words;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes a quoted word stands for (see session_quoted); nothing when the
// word is not one quoted text, or holds an escape the quoting has not.
std::optional<std::string> unquoted(const std::string& word) {
  // A lone quote would be both front and back of its word, hence the test for two characters.
  if (word.size() < 2 || word.front() != '"' || word.back() != '"') return std::nullopt;
  std::string out;
  for (size_t i = 1; i + 1 < word.size(); ++i) {
    if (word[i] == '"') return std::nullopt;
    if (word[i] != '\\') {
      out += word[i];
      continue;
    }
    // A backslash just before the last quote escapes that quote, so the text was never closed.
    if (i + 2 >= word.size()) return std::nullopt;
    const char e = word[++i];
    if (e == '\\' || e == '"') out += e;
    else if (e == 'n') out += '\n';
    else if (e == 'r') out += '\r';
    else if (e == 't') out += '\t';
    else if (e == 'x' && i + 3 < word.size() && hex_digit(word[i + 1]) >= 0 && hex_digit(word[i + 2]) >= 0) {
      // Here i stands on the x, and the bound i + 3 < size keeps both digits in front of the
      // closing quote. \xE7 gives 14 * 16 + 7 = 231, the byte 0xE7.
      out += static_cast<char>(hex_digit(word[i + 1]) * 16 + hex_digit(word[i + 2]));
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Looks at the opening quote alone; whether the text is also closed is for unquoted to find out.
bool quoted(const std::string& word) { return !word.empty() && word.front() == '"'; }

// A missing word is treated as one that is no number, and value is left untouched in both cases.
bool number_at(const Words& w, size_t i, int32_t& value) {
  const auto n = i < w.size() ? parse_int32(w[i]) : std::nullopt;
  if (n) value = *n;
  return n.has_value();
}

// A name from the table, or a number.
bool named_at(const Words& w, size_t i, const std::pair<const char*, int32_t>* names, size_t count, int32_t& value) {
  // The table is tried before the number, so a session can also give a code or id the table does
  // not name.
  for (size_t k = 0; i < w.size() && k < count; ++k)
    if (w[i] == names[k].first) {
      value = names[k].second;
      return true;
    }
  return number_at(w, i, value);
}

bool control_at(const Words& w, size_t i, int32_t& value) {
  return i < w.size() && named_at(w, i, kControls, std::size(kControls), value);
}

// "\xE7" in a word stands for the byte 0xE7.
std::string unescaped(const std::string& word) {
  // More forgiving than unquoted: a \x without two hex digits after it, and a backslash before
  // anything else, stay as typed instead of making the step unreadable.
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word.compare(i, 2, "\\x") == 0 && i + 3 < word.size() &&
        std::isxdigit(static_cast<unsigned char>(word[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(word[i + 3]))) {
      out += static_cast<char>(std::stoi(word.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += word[i];
    }
  }
  return out;
}

// How a line parsed: read, not readable as its verb ("cannot read the
// step"), or wrong in a way the error says.
struct Parsed {
  bool ok = true;
  std::string error;
};
const Parsed kRead{};
const Parsed kUnreadable{false, ""};
Parsed wrong(std::string error) { return {false, std::move(error)}; }

// What a step works on while it runs.
struct StepScope {
  // These refer to things that outlive the step, the runner's line queues among them, so what a
  // run function pushes is still there for the next step. The note alone starts empty each time.
  SimHost& host;
  const SessionHooks& hooks;
  std::deque<int>& choice_lines;
  std::deque<int>& number_lines;
  std::deque<int>& file_lines;
  std::string note;  // the step's result for the transcript ("result N" for events)
};

// ---- each verb's parse and run ----

Parsed words_only(const Words&, const std::string&, Step&) { return kRead; }
Parsed parse_parameters(const Words& w, const std::string&, Step& s) {
  return number_at(w, 1, s.a) ? kRead : kUnreadable;
}
Parsed parse_event(const Words& w, const std::string&, Step& s) {
  return named_at(w, 1, kEvents, std::size(kEvents), s.a) ? kRead : wrong("unknown event '" + w[1] + "'");
}
Parsed parse_move(const Words& w, const std::string&, Step& s) {
  return number_at(w, 1, s.a) && number_at(w, 2, s.b) ? kRead : kUnreadable;
}
Parsed parse_click(const Words& w, const std::string&, Step& s) {
  return control_at(w, 1, s.a) ? kRead : wrong("unknown control '" + w[1] + "'");
}
Parsed parse_slide(const Words& w, const std::string&, Step& s) {
  if (!control_at(w, 1, s.a)) return wrong("unknown control '" + w[1] + "'");
  return number_at(w, 2, s.b) ? kRead : wrong("the step '" + w[2] + "' is not a 32-bit number");
}
Parsed parse_choice(const Words& w, const std::string&, Step& s) {
  if (w[2] != "first" && w[2] != "second") return kUnreadable;
  // The host is given 1 for first and 0 for second, not a position in the list.
  s.a = w[2] == "first" ? 1 : 0;
  return kRead;
}
Parsed parse_number(const Words& w, const std::string&, Step& s) {
  return number_at(w, 2, s.a) ? kRead : wrong("the number '" + w[2] + "' is not a 32-bit number");
}
// A quoted word's bytes into text; false, the step unreadable, for a quote
// left open or an escape the quoting has not.
Parsed text_of(const std::string& word, std::string& text) {
  // Without an opening quote nothing is decoded: a file typed as a\tb keeps its backslash and its
  // t.
  if (!quoted(word)) {
    text = word;
    return kRead;
  }
  const auto bytes = unquoted(word);
  if (!bytes) return wrong("cannot read the quoted text " + word + ": a quote left open, or an unknown escape");
  text = *bytes;
  return kRead;
}
Parsed parse_file(const Words&, const std::string& line, Step& s) {
  // The rest of the line after "file" and one space: as typed, or, when it
  // opens with a quote, one quoted text (no file name on the host starts
  // with a quote).
  const size_t at = line.find("file") + 4;
  // The words before the name hold no other "file", so the first one found is the verb's own.
  // Exactly one character after it is dropped: two spaces before the name leave one in it, and
  // blanks at the end stay too. A line that stops after the verb gives an empty name.
  const std::string rest = at < line.size() ? line.substr(at + 1) : std::string();
  const size_t first = rest.find_first_not_of(" \t");
  if (first == std::string::npos || rest[first] != '"') {
    s.text = rest;
    return kRead;
  }
  // Blanks after the closing quote do no harm, but "a" b makes two words and is refused.
  const Words w = words_of(rest);
  if (w.size() != 1) return wrong("a quoted file name is the whole rest of the line");
  return text_of(w[0], s.text);
}
Parsed parse_prefer(const Words& w, const std::string&, Step& s) {
  if (quoted(w[1])) return text_of(w[1], s.text);
  s.text = unescaped(w[1]);
  return kRead;
}
Parsed parse_snapshot_panel(const Words& w, const std::string&, Step& s) {
  // The scale when the line gives none. The verb's name takes two words, so FILE is w[2] and
  // SCALE, when present, is w[3].
  s.a = 4;
  if (w.size() == 4 && (!number_at(w, 3, s.a) || s.a < 1 || s.a > 32)) return wrong("the scale must be 1 to 32");
  return text_of(w[2], s.text);
}
Parsed parse_snapshot_view(const Words& w, const std::string&, Step& s) {
  if (w.size() == 4 && w[3] != "checker") return kUnreadable;
  s.a = w.size() == 4 ? 1 : 0;
  return text_of(w[2], s.text);
}

// The comma makes the host call and then yields an empty failure. What goes wrong inside the call
// shows in the host's violations and warnings, which SessionRunner::run looks through after the
// step.
SessionFailure run_open(StepScope& c, const Step&) { return c.host.open(), SessionFailure{}; }
SessionFailure run_parameters(StepScope& c, const Step& s) { return c.host.parameters(s.a), SessionFailure{}; }
SessionFailure run_event(StepScope& c, const Step& s) {
  c.note = "result " + std::to_string(c.host.msg(static_cast<uint32_t>(s.a)));
  return {};
}
SessionFailure run_move(StepScope& c, const Step& s) {
  return c.host.msg(EVT_PANEL_MOVED, {s.a, s.b}), SessionFailure{};
}
SessionFailure run_click(StepScope& c, const Step& s) {
  c.note = "result " + std::to_string(c.host.msg(EVT_BUTTON_CLICKED, {s.a}));
  return {};
}
SessionFailure run_slide(StepScope& c, const Step& s) {
  return c.host.msg(EVT_MINISLIDER_MOVED, {s.a, s.b}), SessionFailure{};
}
SessionFailure run_about(StepScope& c, const Step&) { return c.host.about(), SessionFailure{}; }
SessionFailure run_start(StepScope& c, const Step&) { return c.host.start(), SessionFailure{}; }
SessionFailure run_work(StepScope& c, const Step&) { return c.host.work(), SessionFailure{}; }
SessionFailure run_close(StepScope& c, const Step&) { return c.host.close(), SessionFailure{}; }
SessionFailure run_finish(StepScope& c, const Step&) { return c.host.finish(), SessionFailure{}; }
SessionFailure run_prefer(StepScope& c, const Step& s) {
  c.host.settings()["multilanguage"]["prefered"] = s.text;
  return {};
}
SessionFailure run_choice(StepScope& c, const Step& s) {
  // Every answer is pushed together with its line. One without the other would put the two queues
  // out of step, and a leftover answer would be reported at the wrong line.
  c.host.answers().choices.push_back(s.a);
  c.choice_lines.push_back(s.line);
  return {};
}
SessionFailure run_number(StepScope& c, const Step& s) {
  c.host.answers().numbers.push_back(s.a);
  c.number_lines.push_back(s.line);
  return {};
}
SessionFailure run_keep(StepScope& c, const Step& s) {
  // An empty optional is the answer that keeps the proposed number. It goes into the same queue as
  // typed numbers, so the two kinds are taken in the order the session gives them.
  c.host.answers().numbers.push_back(std::nullopt);
  c.number_lines.push_back(s.line);
  return {};
}
SessionFailure run_file(StepScope& c, const Step& s) {
  c.host.answers().files.push_back(s.text);
  c.file_lines.push_back(s.line);
  return {};
}
SessionFailure run_cancel(StepScope& c, const Step& s) {
  // A cancelled request is queued as the text Cancel, so the step answer file Cancel does exactly
  // the same.
  c.host.answers().files.push_back("Cancel");
  c.file_lines.push_back(s.line);
  return {};
}
SessionFailure run_undo(StepScope& c, const Step&) {
  if (!c.host.undo()) return {SessionFailure::kStep, "nothing to undo"};
  return {};
}
SessionFailure run_snapshot_panel(StepScope& c, const Step& s) {
  // Without the hook the step succeeds and nothing is painted.
  if (!c.hooks.write_panel) return {};
  return c.hooks.write_panel(s.text, paint_panel(c.host.panel(), c.host.options().channel_position, s.a));
}
SessionFailure run_snapshot_view(StepScope& c, const Step& s) {
  if (!c.hooks.write_view) return {};
  return c.hooks.write_view(s.text, c.host.destination(), s.a != 0);
}

// The session language: each verb with the words that name it, how many
// words a line of it has (0: any), its arguments and help as `hostsim run
// --help` lists them, its step, its parse and its run. A line is the verb
// whose name its first words are, the longest name first.
struct Verb {
  const char* name;
  size_t least, most;  // words on the line, the name's included
  const char* arguments;
  const char* help;
  Step::Kind kind;
  Parsed (*parse)(const Words&, const std::string& line, Step&);
  SessionFailure (*run)(StepScope&, const Step&);
};

// Parsing does not depend on the order of the rows, since the longest matching name wins, but the
// help and session_verbs list them as they stand. Each row needs a kind of its own: a step is run
// by the first row holding its kind.
const Verb kVerbs[] = {
    {"open", 1, 1, "", "PI_Open: the plug-in gets its record", Step::kOpen, words_only, run_open},
    {"parameters", 2, 2, "N", "PI_Parameters: 0 opens the panel", Step::kParameters, parse_parameters, run_parameters},
    {"event", 2, 2, "opened|closed|close-a|close-b|CODE", "a panel event", Step::kEvent, parse_event, run_event},
    {"move", 3, 3, "X Y", "the user moves the panel", Step::kMove, parse_move, run_move},
    {"click", 2, 2, "CONTROL", "the user clicks a button", Step::kClick, parse_click, run_click},
    {"slide", 3, 3, "CONTROL STEP", "the user drags a minislider by STEP", Step::kSlide, parse_slide, run_slide},
    {"about", 1, 1, "", "PI_About", Step::kAbout, words_only, run_about},
    {"start", 1, 1, "", "PI_Start", Step::kStart, words_only, run_start},
    {"work", 1, 1, "", "PI_Work", Step::kWork, words_only, run_work},
    {"close", 1, 1, "", "PI_Close", Step::kClose, words_only, run_close},
    {"finish", 1, 1, "", "PI_Finish", Step::kFinish, words_only, run_finish},
    {"prefer", 2, 2, "LANGUAGE", "the host's preferred language (\\xE7 for a byte)", Step::kPrefer, parse_prefer,
     run_prefer},
    {"answer choice", 3, 3, "first|second", "queued for the questions to come, as every answer", Step::kAnswerChoice,
     parse_choice, run_choice},
    {"answer number keep", 3, 3, "", "the number left as proposed", Step::kAnswerKeep, words_only, run_keep},
    {"answer number", 3, 3, "N", "a number", Step::kAnswerNumber, parse_number, run_number},
    {"answer file", 2, 0, "TEXT", "a file name, the rest of the line as typed, or one quoted text", Step::kAnswerFile,
     parse_file, run_file},
    {"answer cancel", 2, 2, "", "the file request closed", Step::kAnswerCancel, words_only, run_cancel},
    {"undo", 1, 1, "", "back to the last undo point", Step::kUndo, words_only, run_undo},
    {"snapshot panel", 3, 4, "FILE [SCALE]", "the panel painted, SCALE times (default 4)", Step::kSnapshotPanel,
     parse_snapshot_panel, run_snapshot_panel},
    {"snapshot view", 3, 4, "FILE [checker]",
     "the current image as the viewer shows it: opaque, or over a checkerboard where it is transparent",
     Step::kSnapshotView, parse_snapshot_view, run_snapshot_view},
};

// The verb a line's words name, the one of the longest name.
const Verb* verb_of(const Words& w) {
  // For the line answer number keep, both "answer number" and "answer number keep" match, and the
  // second wins with three words against two. The size test comes before std::equal, which would
  // otherwise read past the end of a short line.
  const Verb* best = nullptr;
  size_t best_words = 0;
  for (const Verb& v : kVerbs) {
    const Words name = words_of(v.name);
    if (name.size() <= best_words || w.size() < name.size() || !std::equal(name.begin(), name.end(), w.begin()))
      continue;
    best = &v;
    best_words = name.size();
  }
  return best;
}

const Verb& verb_of(Step::Kind kind) {
  for (const Verb& v : kVerbs)
    if (v.kind == kind) return v;
  // A kind no row holds falls back to the first row, open. Steps from parse_session take their
  // kind from a row, so they do not get here.
  return kVerbs[0];
}

}  // namespace

std::string session_steps_help() {
  std::string out = "Session steps, one a line, # for comments:\n";
  for (const Verb& v : kVerbs) {
    std::string usage = "  " + std::string(v.name) + (*v.arguments != '\0' ? " " + std::string(v.arguments) : "");
    // Help texts line up at column 44. "  about" is filled up from 7 characters, the event step's
    // usage is 42 long and gets just two blanks, and a longer one pushes its help to the right
    // rather than being cut.
    usage.resize(std::max<size_t>(usage.size() + 2, 44), ' ');
    out += usage + v.help + "\n";
  }
  out +=
      "A FILE, LANGUAGE or TEXT in double quotes holds any bytes: \\\\ and \\\" for a backslash and a quote,\n"
      "\\n \\r \\t for a line break, a return and a tab, \\xHH for any byte.\n";
  out += "CONTROL is one of";
  for (const auto& [name, id] : kControls) out += std::string(" ") + name;
  out += ", or an id.\n";
  out +=
      "The entry points' steps need open first; move, click and slide need the panel open:\n"
      "parameters 0, then event opened.";
  return out;
}

// The reverse of unquoted. Line breaks are escaped, so the result stays on one line and can stand
// in a session, which is split at line breaks.
std::string session_quoted(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char c : bytes) {
    // Unsigned, so that bytes from 0x80 up compare as 128 to 255 and pass through unchanged; as a
    // negative char they would fall below 0x20 and be escaped.
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') out += {'\\', c};
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (b < 0x20 || b == 0x7F) out += {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
    else out += c;
  }
  return out + "\"";
}

std::vector<std::string> session_verbs() {
  std::vector<std::string> out;
  for (const Verb& v : kVerbs) out.emplace_back(v.name);
  return out;
}

std::vector<std::string> session_controls() {
  std::vector<std::string> out;
  for (const auto& [name, id] : kControls) out.emplace_back(name);
  return out;
}

std::vector<std::string> session_events() {
  std::vector<std::string> out;
  for (const auto& [name, code] : kEvents) out.emplace_back(name);
  return out;
}

// An id the table does not hold gives an empty string, not null. The pointer is to a literal and
// stays valid.
const char* control_name(int32_t id) {
  for (const auto& [name, control] : kControls)
    if (control == id) return name;
  return "";
}

// All or nothing: the first line that cannot be read empties the steps and returns the error with
// its place. Lines count from 1, with blank lines and comments included, so the numbers agree with
// an editor's.
ParsedSession parse_session(const std::string& text, const std::string& file_name) {
  ParsedSession out;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Text with CRLF line ends leaves a return on each line. Most verbs would take it for a blank,
    // but answer file takes the rest of the line as typed and would end its name with it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const Words w = words_of(line);
    // A # opens a comment only as the first character of the first word; later in a line it
    // belongs to the step.
    if (w.empty() || w[0][0] == '#') continue;
    Step s{};
    s.line = number;
    s.source = line.substr(line.find_first_not_of(" \t"));
    const Verb* verb = verb_of(w);
    Parsed parsed = kUnreadable;
    // The parse functions index w[1] and w[2] without asking whether they are there, so the word
    // count has to be settled first. A click with no control never reaches parse_click and is
    // reported as a step that cannot be read.
    if (verb != nullptr && w.size() >= verb->least && (verb->most == 0 || w.size() <= verb->most)) {
      s.kind = verb->kind;
      parsed = verb->parse(w, line, s);
    }
    if (!parsed.ok) {
      out.steps.clear();
      out.error = {file_name + ":" + std::to_string(number),
                   parsed.error.empty() ? "cannot read the step '" + line + "'" : parsed.error};
      return out;
    }
    out.steps.push_back(std::move(s));
  }
  return out;
}

namespace {

// The session lines of the answers still queued, oldest first: the host
// takes answers from the front, so those left are the last ones queued.
void keep_last(std::deque<int>& lines, size_t queued) {
  while (lines.size() > queued) lines.pop_front();
}

}  // namespace

// Warnings the host already holds count as seen, so the first step is not blamed for them.
SessionRunner::SessionRunner(SimHost& host, const SessionHooks& hooks, std::string file_name)
    : host_(host), hooks_(hooks), file_name_(std::move(file_name)), warnings_seen_(host.warnings().size()) {}

// Sets the place as file and line, such as shot.txt:12, replacing any place the failure already
// had.
SessionFailure SessionRunner::placed(int line, SessionFailure failure) const {
  failure.problem.where = file_name_ + ":" + std::to_string(line);
  return failure;
}

// The order of the checks decides which failure is told when one step causes several: the step's
// own, then a failed read, a failed write, an entry point out of order, a strict run's violation
// and last a strict run's warning.
SessionFailure SessionRunner::run(const Step& s) {
  SimHost& host = host_;
  const SessionHooks& hooks = hooks_;
  // Violations stay in the host's list from step to step, so only those beyond this count belong
  // to the step.
  const size_t violations = host.violations().size();
  auto at_line = [&](SessionFailure failure) { return placed(s.line, std::move(failure)); };
  StepScope scope{host, hooks, choice_lines_, number_lines_, file_lines_, {}};
  const SessionFailure failure = verb_of(s.kind).run(scope, s);
  const std::string& note = scope.note;
  // A step that fails in its own run function, such as an undo with nothing to undo, is not
  // logged, and its warnings are not passed on.
  if (failure) return at_line(failure);
  keep_last(choice_lines_, host.answers().choices.size());
  keep_last(number_lines_, host.answers().numbers.size());
  keep_last(file_lines_, host.answers().files.size());
  if (hooks.log) hooks.log(s, note);
  // Kept because the loop moves warnings_seen_ on, hook or no hook; the strict test at the end
  // needs to know where this step's warnings began.
  const size_t first_warning = warnings_seen_;
  for (; warnings_seen_ < host.warnings().size(); ++warnings_seen_)
    if (hooks.warn) hooks.warn(s.line, host.warnings()[warnings_seen_]);
  if (hooks.failed_read) {
    if (const Problem failed = hooks.failed_read()) return at_line({SessionFailure::kRead, failed.text()});
  }
  if (hooks.failed_write) {
    if (const Problem failed = hooks.failed_write()) return at_line({SessionFailure::kWrite, failed.text()});
  }
  // All the step's new violations are searched, so one of order is found even behind another kind.
  // It ends the session whether or not the run is strict.
  for (size_t v = violations; v < host.violations().size(); ++v) {
    const Violation& violation = host.violations()[v];
    // An entry point out of order is the session's doing, not the plug-in's.
    if (violation.kind == ViolationKind::kOrder)
      return at_line({SessionFailure::kStep, "this step cannot run here: " + violation.what});
  }
  if (host.options().strict && host.violations().size() > violations)
    return at_line(
        {SessionFailure::kViolation, "the plug-in broke the interface: " + host.violations()[violations].what});
  // Comes after the hook has been given every new warning, so a strict run stops with all of them
  // told and the first one as its reason.
  if (host.options().strict_answers && host.warnings().size() > first_warning)
    return at_line({SessionFailure::kStep, host.warnings()[first_warning] + " (warnings stop a strict run)"});
  return {};
}

SessionFailure SessionRunner::end() {
  // Answers nobody asked for: the session expected questions that never came.
  struct Left {
    int line;
    std::string what;
  };
  std::vector<Left> left;
  for (const int line : choice_lines_) left.push_back({line, "this choice answer was never asked for"});
  for (const int line : number_lines_) left.push_back({line, "this number answer was never asked for"});
  for (const int line : file_lines_) left.push_back({line, "this file answer was never asked for"});
  // The three queues are joined and put in line order, so the warnings follow the session from top
  // to bottom and front() is the earliest answer left over.
  std::sort(left.begin(), left.end(), [](const Left& a, const Left& b) { return a.line < b.line; });
  for (const Left& l : left)
    if (hooks_.warn) hooks_.warn(l.line, l.what);
  if (host_.options().strict_answers && !left.empty())
    return placed(left.front().line, {SessionFailure::kStep, left.front().what + " (warnings stop a strict run)"});
  return {};
}

SessionFailure run_session(SimHost& host, const std::vector<Step>& steps, const SessionHooks& hooks,
                           const std::string& file_name) {
  // A failed step returns at once without end, so answers still queued for steps that never ran
  // are not reported as unasked for.
  SessionRunner runner(host, hooks, file_name);
  for (const Step& s : steps)
    if (SessionFailure failure = runner.run(s)) return failure;
  return runner.end();
}

}  // namespace hostsim
