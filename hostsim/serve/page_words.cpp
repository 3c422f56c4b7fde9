/*
 * Builds the text of a JavaScript module from the host's tables. Each table becomes a JSON value,
 * line() turns it into one exported constant, and page_words_module joins them in a fixed order,
 * anew at each call.
 */
#include "hostsim/serve/page_words.h"

#include <nlohmann/json.hpp>

#include "host/panel_interface.h"
#include "hostsim/engine/session.h"
#include "hostsim/serve/view_modes.h"

namespace hostsim {

namespace {

using Json = nlohmann::ordered_json;

Json view_modes_json() {
  Json modes = Json::array();
  for (const ViewModeWords& m : view_modes()) {
    Json shows = Json::array();
    // Names come out in this list's order, whatever the mode; a new picture bit needs a pair here
    // or it is silently left out.
    for (const auto& [bit, name] : {std::pair{kGreyPicture, "grey"}, std::pair{kSourcePicture, "source"},
                                    std::pair{kAgainstPicture, "against"}, std::pair{kDifferencePicture, "difference"}})
      if ((m.pictures & bit) != 0) shows.push_back(name);
    modes.push_back({{"name", m.name}, {"label", m.label}, {"shows", shows}, {"layout", m.layout}});
  }
  return modes;
}

Json source_channels_json() {
  Json channels = Json::array();
  for (const SourceChannelWords& c : source_channels())
    channels.push_back({{"name", c.name}, {"key", c.key}, {"label", c.label}});
  return channels;
}

// JSON text serves as a JavaScript expression as it stands. Object.freeze holds the outer array or
// object only, not the entries inside.
std::string line(const char* name, const Json& value) {
  return "export const " + std::string(name) + " = Object.freeze(" + value.dump() + ");\n";
}

}  // namespace

std::string page_words_module() {
  // The control kinds' values are the interface's: they may move, never change.
  const Json kinds = {{"button", CTLKIND_BUTTON}, {"minislider", CTLKIND_MINISLIDER}};
  // The newline ends the JavaScript comment; without it the first export would be part of it.
  return "// The live host's words, made by the host from its own tables.\n" + line("CONTROL_KINDS", kinds) +
         line("VERBS", session_verbs()) + line("CONTROLS", session_controls()) + line("EVENTS", session_events()) +
         line("VIEW_MODES", view_modes_json()) + line("SOURCE_CHANNELS", source_channels_json());
}

}  // namespace hostsim
