// A user's session with the plug-in: one step a line, run in order against a
// SimHost, each step checked after it runs.
//
//   # comment
//   open                        PI_Open
//   parameters 0                PI_Parameters
//   event opened|closed|close-a|close-b|CODE
//   move X Y                    the user moves the panel
//   click CONTROL               a button: invert layer-up layer-down prev-image
//                               next-image save write, or a control id
//   slide CONTROL STEP          a minislider: start end shift, or an id
//   about | start | work | close | finish
//   answer choice first|second  answers are queued for the questions to come
//   answer number N|keep
//   answer file TEXT            the rest of the line, as the user typed it
//   answer cancel
//   prefer LANGUAGE             the host's preferred language ("\xE7" for a byte)
//   undo                        back to the last undo point
//   snapshot panel FILE [SCALE] the panel painted, SCALE times (default 4)
//   snapshot view FILE          the current destination image
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hostsim/sim_host.h"

namespace hostsim {

struct Step {
  enum Kind {
    kOpen, kParameters, kEvent, kMove, kClick, kSlide, kAbout, kStart, kWork, kClose, kFinish,
    kPrefer, kAnswerChoice, kAnswerNumber, kAnswerKeep, kAnswerFile, kAnswerCancel, kUndo, kSnapshotPanel, kSnapshotView,
  } kind = kOpen;
  int32_t a = 0, b = 0;  // numbers of the step
  std::string text;      // file name or answer
  int line = 0;
};

struct ParsedSession {
  std::vector<Step> steps;
  std::string error;  // "FILE:LINE: what is wrong"; empty when the whole file parsed
};

// Parses a whole session; on the first bad line, no step is returned.
ParsedSession parse_session(const std::string& text, const std::string& file_name);

struct SessionHooks {
  // Write the picture to the file; return an error text, or empty.
  std::function<std::string(const std::string& file, const Image& rgba)> write_panel;
  std::function<std::string(const std::string& file, const Image& view)> write_view;
  std::function<void(const Step&, const std::string& note)> log;
};

// Runs the steps; stops at the first that fails (a violation in strict mode,
// a snapshot that cannot be written). Returns an error text, or empty.
std::string run_session(SimHost& host, const std::vector<Step>& steps, const SessionHooks& hooks,
                        const std::string& file_name);

}  // namespace hostsim
