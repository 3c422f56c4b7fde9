// The live host's state as the page reads it: one JSON object of the moment
// between steps (the panel and its controls, the image, the question
// waiting, the files saved, who has control), made from the run's units.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/sim/scripted_answers.h"
#include "hostsim/sim/sim_host.h"

namespace hostsim {

// What the state is made of, besides the host.
struct PageMoment {
  const SimHost& host;
  uint64_t version;          // moves on with every change of what the state shows
  const Question* question;  // the question waiting for the page, or null
  const std::string& message;
  std::vector<std::string> saved;  // the files saved so far, under out
  const std::string& out;
  const std::string& controller;  // the page that acts
  const std::string& error;       // of the last steps, or empty
  double plugin_ms;               // their time inside the plug-in
  // The current source's alpha histogram: made once a source, not once a step.
  const std::array<uint64_t, 256>& source_histogram;
};

nlohmann::ordered_json page_state(const PageMoment& moment);

// The second version as the page shows it beside the first: its project,
// its current image and the numbers on its panel.
nlohmann::ordered_json against_state(const SimHost& host, const std::string& project);

// A question of the plug-in's as the page shows it.
nlohmann::ordered_json question_json(const Question& question);

}  // namespace hostsim
