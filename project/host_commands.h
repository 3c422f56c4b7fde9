// Sending a command and reading its answer, as every project operation does.
#pragma once

#include <cstdint>
#include <string>

#include "host/host_record.h"
#include "host/host_text.h"

// A command answer, always NUL-terminated within its buffer.
struct Answer {
  char text[kAnswerBufferSize];
};

// Sends command and leaves its answer in answer.
void command_with_answer(HostRecord& host, const std::string& command, Answer& answer);

// Sends command asking for no answer.
void command_without_answer(HostRecord& host, const std::string& command);

// Sends command and reads its answer as a number (0 when it is none).
int32_t command_number(HostRecord& host, const std::string& command, Answer& answer);
