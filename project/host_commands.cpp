/*
 * Hands command lines to the host; an answer lands in a buffer the caller owns, where the next
 * answered command overwrites it.
 */
#include "project/host_commands.h"

#include "host/host_ops.h"

void command_with_answer(HostRecord& host, const std::string& command, Answer& answer) {
  answer.text[0] = '\0';
  host_command(host, command.c_str(), answer.text);
  // An answer that fills the whole buffer still ends inside it.
  answer.text[kAnswerBufferSize - 1] = '\0';
}

void command_without_answer(HostRecord& host, const std::string& command) {
  host_command(host, command.c_str(), nullptr);
}

int32_t command_number(HostRecord& host, const std::string& command, Answer& answer) {
  command_with_answer(host, command, answer);
  return read_decimal(answer.text);
}
