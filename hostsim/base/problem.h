// hostsim's one shape for what went wrong, or what a person should know:
// where it happened (a file, or SESSION:LINE) and the reason.
#pragma once

#include <string>

namespace hostsim {

struct Problem {
  std::string where;   // the file or the session line; empty when the reason names it itself
  std::string reason;  // what is wrong, in the words a person reads

  std::string text() const { return where.empty() ? reason : where + ": " + reason; }
  explicit operator bool() const { return !reason.empty(); }
};

}  // namespace hostsim
