// Where the user's answers come from, in one order for every question: the
// answer the session queued, else the person at the live page, else what a
// user who closes the requester gets (the second button, the number as
// proposed, "Cancel"), with a warning that names the default taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "hostsim/sim/call_recorder.h"
#include "hostsim/sim/scripted_answers.h"

namespace hostsim {

// The button: 1 the first, 0 the second.
int32_t answer_choice(ScriptedAnswers& answers, const Question& question, CallRecorder& log);

// The number given, or the proposal kept; an answer outside the bounds asked
// is given as it is, with a warning.
int32_t answer_number(ScriptedAnswers& answers, const Question& question, CallRecorder& log);

// The file as typed, "Cancel" for a request closed without one.
std::string answer_file(ScriptedAnswers& answers, const Question& question, CallRecorder& log);

// The plug-in asks for a range as two number questions in a row with the
// same bounds, the first frame and the last; each pair answered is a range,
// numbered from 1, its ends brought inside the bounds as the plug-in takes them.
struct RangeAnswer {
  int32_t first = 0, last = 0;
  uint64_t id = 0;  // 0 before the first range

  // The frames it covers, 0 for an empty range.
  int64_t frames() const { return first <= last ? static_cast<int64_t>(last) - first + 1 : 0; }
};

class RangeAnswers {
 public:
  // Told of every number question answered, with its bounds.
  void answered(int32_t minimum, int32_t maximum, int32_t value);
  const RangeAnswer& last() const { return last_; }

 private:
  struct Asked {
    int32_t minimum, maximum, value;
  };
  std::optional<Asked> first_;
  RangeAnswer last_;
};

}  // namespace hostsim
