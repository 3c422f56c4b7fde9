/*
 * Finds the answer to a plug-in's question. The three answer functions share one order: the queue
 * for that kind of question first, then the live callback if one is set, and last a fallback with
 * a warning in the log. A queued answer is removed as it is used, so answers must be queued in the
 * order the questions come.
 */
#include "hostsim/sim/answer_source.h"

#include <algorithm>

namespace hostsim {

namespace {

// The first line of a question: the rest gives bounds the warning states itself.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

int32_t answer_choice(ScriptedAnswers& answers, const Question& q, CallRecorder& log) {
  if (!answers.choices.empty()) {
    // Only 1 means the first button; any other number counts as the second, returned as 0.
    const int32_t given = answers.choices.front() == 1 ? 1 : 0;
    answers.choices.pop_front();
    return given;
  }
  if (answers.live) return answers.live(q).choice == 1 ? 1 : 0;
  log.warn("no answer queued for the question '" + first_line(q.text) + "': took the second button, '" + q.second +
           "'");
  return 0;
}

int32_t answer_number(ScriptedAnswers& answers, const Question& q, CallRecorder& log) {
  if (answers.numbers.empty() && answers.live) return answers.live(q).number;
  if (answers.numbers.empty()) {
    log.warn("no answer queued for '" + first_line(q.text) + "': kept the proposed " + std::to_string(q.proposed));
    return q.proposed;
  }
  const std::optional<int32_t> given = answers.numbers.front();
  answers.numbers.pop_front();
  // An empty entry means keep the proposed number, and it is used up like any other.
  if (!given) return q.proposed;
  // The bounds may come in either order. A number outside them is logged but still returned
  // unchanged.
  const int32_t lowest = std::min(q.minimum, q.maximum), highest = std::max(q.minimum, q.maximum);
  if (*given < lowest || *given > highest)
    log.warn("the answer " + std::to_string(*given) + " to '" + first_line(q.text) + "' is outside the " +
             std::to_string(lowest) + " to " + std::to_string(highest) + " asked for");
  return *given;
}

std::string answer_file(ScriptedAnswers& answers, const Question& q, CallRecorder& log) {
  if (!answers.files.empty()) {
    std::string typed = answers.files.front();
    answers.files.pop_front();
    return typed;
  }
  if (answers.live) {
    const LiveAnswer given = answers.live(q);
    return given.cancelled ? "Cancel" : given.file;
  }
  log.warn("no answer queued for the file request: it was cancelled");
  return "Cancel";
}

// Pairs two answers in a row that have the same bounds. After (1, 100, 5), the call (1, 100, 120)
// is clamped to 100 and completes the pair 5 and 100 under the next id; other bounds in between
// would replace the waiting answer and start over.
void RangeAnswers::answered(int32_t minimum, int32_t maximum, int32_t value) {
  const int32_t taken = std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
  if (first_ && first_->minimum == minimum && first_->maximum == maximum) {
    last_ = RangeAnswer{first_->value, taken, last_.id + 1};
    first_.reset();
    return;
  }
  first_ = Asked{minimum, maximum, taken};
}

}  // namespace hostsim
