// What the user answers the plug-in's questions, in order; an empty queue
// answers as a user who closes the requester: the second button, the number
// left as proposed, and "Cancel" at the file requester.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace hostsim {

// A question of the plug-in's, for a user who answers it as it comes.
struct Question {
  enum Kind { kChoice, kNumber, kFile } kind = kChoice;
  std::string text;           // the question or prompt, Windows-1252
  std::string first, second;  // the buttons of a choice
  int32_t proposed = 0, minimum = 0, maximum = 0;
  std::string folder, name, pattern;  // what a file request proposes
};

// The user's answer: the button (1 first, 0 second), the number, or the file
// as typed; cancelled for a file request closed without one.
struct LiveAnswer {
  int32_t choice = 0;
  int32_t number = 0;
  std::string file;
  bool cancelled = false;
};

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

  // A user answering live: asked when the queue has no answer, and waited
  // for. Null: the empty queue's answers above.
  std::function<LiveAnswer(const Question&)> live;
  // A message the plug-in shows, for a user who sees it.
  std::function<void(const std::string& text)> show_message;
};

// A typed file answer as the file dialog hands it over, given the folder the
// request proposed.
std::string file_dialog_answer(const std::string& typed, const std::string& proposed_folder);

}  // namespace hostsim
