// What the user answers the plug-in's questions, in order; an empty queue
// answers as a user who closes the requester: the second button, the number
// left as proposed, and "Cancel" at the file requester.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

namespace hostsim {

struct ScriptedAnswers {
  std::deque<int32_t> choices;
  std::deque<std::optional<int32_t>> numbers;  // nullopt: leave the proposal
  std::deque<std::string> files;
  // Answers that stand in for the project's own, by command name in small letters.
  std::map<std::string, std::deque<std::string>> commands;
};

}  // namespace hostsim
