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

  // File answers as the host's file dialog gives them: forward slashes become
  // backslashes and a name without a folder or drive lands in the folder the
  // request proposed ("c:" when it proposed none). Off, answers go as typed.
  bool as_file_dialog = false;
  // The file answer last given, while no other command has come since: a
  // request coming now means the plug-in refused it.
  std::optional<std::string> file_answer_pending;
};

// A typed file answer as the file dialog hands it over, given the folder the
// request proposed.
std::string file_dialog_answer(const std::string& typed, const std::string& proposed_folder);

}  // namespace hostsim
