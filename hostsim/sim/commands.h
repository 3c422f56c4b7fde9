// The host's command language, as far as hostsim speaks it.
#pragma once

#include <string>

#include "hostsim/sim/call_recorder.h"
#include "hostsim/sim/project_stage.h"
#include "hostsim/sim/scripted_answers.h"

namespace hostsim {

// Carries out one command line on the project and returns its answer. A
// scripted answer for the command's name, when one is queued, is taken
// instead; the file request takes the next scripted file answer.
std::string run_command(const std::string& command, ProjectStage& stage, ScriptedAnswers& answers, CallRecorder& log);

}  // namespace hostsim
