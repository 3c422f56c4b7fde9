// One line of a goal, in the form every benchmark prints them, so that
// scripts/bench can gather them into one table at the end.
#pragma once

#include <cstdio>
#include <string>

inline void print_goal(const std::string& what, double value, const char* unit, const char* relation, double target,
                       bool met) {
  std::printf("  goal  %-52s %8.2f %-4s (goal %s %.2f)  %s\n", what.c_str(), value, unit, relation, target,
              met ? "met" : "MISSED");
}
