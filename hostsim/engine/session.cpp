#include "hostsim/engine/session.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <sstream>

#include "host/panel_interface.h"
#include "hostsim/base/numbers.h"
#include "hostsim/files/panel_painter.h"

namespace hostsim {

const char kSessionSteps[] =
    "Session steps, one a line, # for comments:\n"
    "  open | parameters N | about | start | work | close | finish     the entry points\n"
    "  event opened|closed|close-a|close-b|CODE                       panel events\n"
    "  move X Y | click CONTROL | slide CONTROL STEP                   the user on the panel\n"
    "      CONTROL: start end shift invert layer-up layer-down prev-image next-image save write, or an id\n"
    "  answer choice first|second | answer number N|keep | answer file TEXT | answer cancel\n"
    "                                   answers are queued for the questions to come\n"
    "  prefer LANGUAGE                  the host's preferred language (\\xE7 for a byte)\n"
    "  undo                             back to the last undo point\n"
    "  snapshot panel FILE [SCALE]      the panel painted, SCALE times (default 4)\n"
    "  snapshot view FILE [checker]     the current image as the viewer shows it: opaque, or\n"
    "                                   over a checkerboard where it is transparent\n"
    "The entry points' steps need open first; move, click and slide need the panel open:\n"
    "parameters 0, then event opened.";

namespace {

const std::map<std::string, int32_t> kControls = {
    {"start", CTL_START},
    {"end", CTL_END},
    {"invert", CTL_INVERT},
    {"layer-up", CTL_LAYER_UP},
    {"layer-down", CTL_LAYER_DOWN},
    {"prev-image", CTL_PREV_IMAGE},
    {"next-image", CTL_NEXT_IMAGE},
    {"shift", CTL_SHIFT},
    {"save", CTL_SAVE},
    {"write", CTL_WRITE},
};

const std::map<std::string, int32_t> kEvents = {
    {"opened", EVT_PANEL_OPENED},
    {"closed", EVT_PANEL_CLOSED},
    {"close-a", EVT_CLOSE_REQUEST_A},
    {"close-b", EVT_CLOSE_REQUEST_B},
};

bool to_int(const std::string& word, int32_t& value) {
  const auto n = parse_int32(word);
  if (n) value = *n;
  return n.has_value();
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

ParsedSession parse_session(const std::string& text, const std::string& file_name) {
  ParsedSession out;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& what) {
    out.steps.clear();
    out.error = file_name + ":" + std::to_string(number) + ": " + what;
    return out;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> w = words_of(line);
    if (w.empty() || w[0][0] == '#') continue;
    Step s{};
    s.line = number;
    s.source = line.substr(line.find_first_not_of(" \t"));
    const std::string& verb = w[0];
    auto count = [&](size_t n) { return w.size() == n; };
    auto number_at = [&](size_t i, int32_t& v) { return i < w.size() && to_int(w[i], v); };
    auto control_at = [&](size_t i, int32_t& v) {
      if (i >= w.size()) return false;
      auto it = kControls.find(w[i]);
      if (it != kControls.end()) {
        v = it->second;
        return true;
      }
      return to_int(w[i], v);
    };
    if (verb == "open" && count(1)) {
      s.kind = Step::kOpen;
    } else if (verb == "parameters" && count(2) && number_at(1, s.a)) {
      s.kind = Step::kParameters;
    } else if (verb == "event" && count(2)) {
      s.kind = Step::kEvent;
      auto it = kEvents.find(w[1]);
      if (it != kEvents.end()) s.a = it->second;
      else if (!number_at(1, s.a)) return fail("unknown event '" + w[1] + "'");
    } else if (verb == "move" && count(3) && number_at(1, s.a) && number_at(2, s.b)) {
      s.kind = Step::kMove;
    } else if (verb == "click" && count(2)) {
      s.kind = Step::kClick;
      if (!control_at(1, s.a)) return fail("unknown control '" + w[1] + "'");
    } else if (verb == "slide" && count(3)) {
      s.kind = Step::kSlide;
      if (!control_at(1, s.a)) return fail("unknown control '" + w[1] + "'");
      if (!number_at(2, s.b)) return fail("the step '" + w[2] + "' is not a 32-bit number");
    } else if (count(1) && (verb == "about" || verb == "start" || verb == "work" || verb == "close" ||
                            verb == "finish" || verb == "undo")) {
      s.kind = verb == "about"   ? Step::kAbout
               : verb == "start" ? Step::kStart
               : verb == "work"  ? Step::kWork
               : verb == "close" ? Step::kClose
               : verb == "undo"  ? Step::kUndo
                                 : Step::kFinish;
    } else if (verb == "answer" && w.size() >= 2 && w[1] == "choice" && count(3) &&
               (w[2] == "first" || w[2] == "second")) {
      s.kind = Step::kAnswerChoice;
      s.a = w[2] == "first" ? 1 : 0;
    } else if (verb == "answer" && w.size() >= 2 && w[1] == "number" && count(3)) {
      if (w[2] == "keep") s.kind = Step::kAnswerKeep;
      else if (number_at(2, s.a)) s.kind = Step::kAnswerNumber;
      else return fail("the number '" + w[2] + "' is not a 32-bit number");
    } else if (verb == "answer" && w.size() >= 2 && w[1] == "file") {
      // The rest of the line after "file" and one space, as typed.
      const size_t at = line.find("file") + 4;
      s.kind = Step::kAnswerFile;
      s.text = at < line.size() ? line.substr(at + 1) : std::string();
    } else if (verb == "prefer" && count(2)) {
      s.kind = Step::kPrefer;
      for (size_t i = 0; i < w[1].size(); ++i) {
        if (w[1].compare(i, 2, "\\x") == 0 && i + 3 < w[1].size() &&
            std::isxdigit(static_cast<unsigned char>(w[1][i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(w[1][i + 3]))) {
          s.text += static_cast<char>(std::stoi(w[1].substr(i + 2, 2), nullptr, 16));
          i += 3;
        } else {
          s.text += w[1][i];
        }
      }
    } else if (verb == "answer" && count(2) && w[1] == "cancel") {
      s.kind = Step::kAnswerCancel;
    } else if (verb == "snapshot" && w.size() >= 3 && w[1] == "panel" && (count(3) || count(4))) {
      s.kind = Step::kSnapshotPanel;
      s.text = w[2];
      s.a = 4;
      if (count(4) && (!number_at(3, s.a) || s.a < 1 || s.a > 32)) return fail("the scale must be 1 to 32");
    } else if (verb == "snapshot" && (count(3) || (count(4) && w[3] == "checker")) && w[1] == "view") {
      s.kind = Step::kSnapshotView;
      s.text = w[2];
      s.a = count(4) ? 1 : 0;
    } else {
      return fail("cannot read the step '" + line + "'");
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

SessionRunner::SessionRunner(SimHost& host, const SessionHooks& hooks, std::string file_name)
    : host_(host), hooks_(hooks), file_name_(std::move(file_name)), warnings_seen_(host.warnings().size()) {}

SessionFailure SessionRunner::placed(int line, SessionFailure failure) const {
  failure.text = file_name_ + ":" + std::to_string(line) + ": " + failure.text;
  return failure;
}

SessionFailure SessionRunner::run(const Step& s) {
  SimHost& host = host_;
  const SessionHooks& hooks = hooks_;
  const size_t violations = host.violations().size();
  auto at_line = [&](SessionFailure failure) { return placed(s.line, std::move(failure)); };
  std::string note;
  SessionFailure failure;
  switch (s.kind) {
    case Step::kOpen: host.open(); break;
    case Step::kParameters: host.parameters(s.a); break;
    case Step::kEvent: note = "result " + std::to_string(host.msg(static_cast<uint32_t>(s.a))); break;
    case Step::kMove: host.msg(EVT_PANEL_MOVED, {s.a, s.b}); break;
    case Step::kClick: note = "result " + std::to_string(host.msg(EVT_BUTTON_CLICKED, {s.a})); break;
    case Step::kSlide: host.msg(EVT_MINISLIDER_MOVED, {s.a, s.b}); break;
    case Step::kAbout: host.about(); break;
    case Step::kStart: host.start(); break;
    case Step::kWork: host.work(); break;
    case Step::kClose: host.close(); break;
    case Step::kFinish: host.finish(); break;
    case Step::kPrefer: host.settings()["multilanguage"]["prefered"] = s.text; break;
    case Step::kAnswerChoice:
      host.answers().choices.push_back(s.a);
      choice_lines_.push_back(s.line);
      break;
    case Step::kAnswerNumber:
      host.answers().numbers.push_back(s.a);
      number_lines_.push_back(s.line);
      break;
    case Step::kAnswerKeep:
      host.answers().numbers.push_back(std::nullopt);
      number_lines_.push_back(s.line);
      break;
    case Step::kAnswerFile:
      host.answers().files.push_back(s.text);
      file_lines_.push_back(s.line);
      break;
    case Step::kAnswerCancel:
      host.answers().files.push_back("Cancel");
      file_lines_.push_back(s.line);
      break;
    case Step::kUndo:
      if (!host.undo()) failure = {SessionFailure::kStep, "nothing to undo"};
      break;
    case Step::kSnapshotPanel:
      if (hooks.write_panel)
        failure = hooks.write_panel(s.text, paint_panel(host.panel(), host.options().channel_position, s.a));
      break;
    case Step::kSnapshotView:
      if (hooks.write_view) failure = hooks.write_view(s.text, host.destination(), s.a != 0);
      break;
  }
  if (failure) return at_line(failure);
  keep_last(choice_lines_, host.answers().choices.size());
  keep_last(number_lines_, host.answers().numbers.size());
  keep_last(file_lines_, host.answers().files.size());
  if (hooks.log) hooks.log(s, note);
  const size_t first_warning = warnings_seen_;
  for (; warnings_seen_ < host.warnings().size(); ++warnings_seen_)
    if (hooks.warn) hooks.warn(s.line, host.warnings()[warnings_seen_]);
  if (hooks.failed_write) {
    if (std::string error = hooks.failed_write(); !error.empty())
      return at_line({SessionFailure::kWrite, std::move(error)});
  }
  for (size_t v = violations; v < host.violations().size(); ++v) {
    const Violation& violation = host.violations()[v];
    // An entry point out of order is the session's doing, not the plug-in's.
    if (violation.kind == ViolationKind::kOrder)
      return at_line({SessionFailure::kStep, "this step cannot run here: " + violation.what});
  }
  if (host.options().strict && host.violations().size() > violations)
    return at_line(
        {SessionFailure::kViolation, "the plug-in broke the interface: " + host.violations()[violations].what});
  if (host.options().strict_answers && host.warnings().size() > first_warning)
    return at_line({SessionFailure::kStep, host.warnings()[first_warning] + " (--strict)"});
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
  std::sort(left.begin(), left.end(), [](const Left& a, const Left& b) { return a.line < b.line; });
  for (const Left& l : left)
    if (hooks_.warn) hooks_.warn(l.line, l.what);
  if (host_.options().strict_answers && !left.empty())
    return placed(left.front().line, {SessionFailure::kStep, left.front().what + " (--strict)"});
  return {};
}

SessionFailure run_session(SimHost& host, const std::vector<Step>& steps, const SessionHooks& hooks,
                           const std::string& file_name) {
  SessionRunner runner(host, hooks, file_name);
  for (const Step& s : steps)
    if (SessionFailure failure = runner.run(s)) return failure;
  return runner.end();
}

}  // namespace hostsim
