/*
 * Turns one moment of the host into JSON for the page. page_state gathers the host's panel,
 * layers, image and settings with the question, message and files that PageMoment carries, and
 * against_state gives a shorter object for a second host, built with the same helpers for numbers
 * and lifecycle. Texts and names pass through utf8_from_cp1252 or utf8_name on their way in, since
 * JSON text is UTF-8. Nothing is kept between calls, so what PageMoment refers to must stay alive
 * and unchanged while the object is built.
 */
#include "hostsim/serve/page_state.h"

#include <filesystem>

#include "host/panel_interface.h"
#include "hostsim/base/cp1252.h"
#include "hostsim/engine/session.h"
#include "hostsim/files/panel_painter.h"
#include "hostsim/report/matte_report.h"

namespace fs = std::filesystem;

namespace hostsim {

namespace {

using Json = nlohmann::ordered_json;

// The switch has no default, so a compiler can warn when a new Lifecycle value has no word here; a
// value outside the four falls through to "unknown".
const char* lifecycle_name(Lifecycle l) {
  switch (l) {
    case Lifecycle::kNoRecord: return "no-record";
    case Lifecycle::kOpened: return "opened";
    case Lifecycle::kPanelOpen: return "panel-open";
    case Lifecycle::kPanelClosed: return "panel-closed";
  }
  return "unknown";
}

}  // namespace

// The kind decides which fields follow, so a reader must look at it first. Whatever is neither a
// choice nor a number takes the file branch, so a new kind needs its own branch here.
Json question_json(const Question& q) {
  Json j;
  j["kind"] = q.kind == Question::kChoice ? "choice" : q.kind == Question::kNumber ? "number" : "file";
  j["text"] = utf8_from_cp1252(q.text);
  if (q.kind == Question::kChoice) {
    j["first"] = utf8_from_cp1252(q.first);
    j["second"] = utf8_from_cp1252(q.second);
  } else if (q.kind == Question::kNumber) {
    j["proposed"] = q.proposed;
    j["minimum"] = q.minimum;
    j["maximum"] = q.maximum;
  } else {
    j["folder"] = utf8_from_cp1252(q.folder);
    j["name"] = utf8_from_cp1252(q.name);
    j["pattern"] = utf8_from_cp1252(q.pattern);
  }
  return j;
}

namespace {

Json numbers_json(const Panel& panel) {
  const PanelNumbers n = printed_numbers(panel);
  // Starts as an object so that a panel without numbers gives {} and not null.
  Json j = Json::object();
  // A negative number means there is none to show and its key is left out, while zero is kept: low
  // 0, middle -1, high 255 gives {"low":0,"high":255}.
  if (n.low >= 0) j["low"] = n.low;
  if (n.middle >= 0) j["middle"] = n.middle;
  if (n.high >= 0) j["high"] = n.high;
  return j;
}

// What each control does, as the page names it to a screen reader. The
// plug-in's help texts are paired with the controls as the host's interface
// pairs them, which is not always the control the text is about, so the
// name comes from the control itself.
const char* control_label(int32_t id) {
  switch (id) {
    case CTL_START: return "low clip";
    case CTL_END: return "high clip";
    case CTL_SHIFT: return "both clips";
    case CTL_INVERT: return "invert";
    case CTL_LAYER_UP: return "layer up";
    case CTL_LAYER_DOWN: return "layer down";
    case CTL_PREV_IMAGE: return "previous image";
    case CTL_NEXT_IMAGE: return "next image";
    case CTL_SAVE: return "save";
    case CTL_WRITE: return "write";
    default: return nullptr;
  }
}

Json panel_json(const Panel& panel) {
  Json p;
  p["open"] = panel.open;
  p["width"] = panel.width;
  p["height"] = panel.height;
  p["title"] = utf8_from_cp1252(panel.title);
  Json controls = Json::array();
  for (const Control& c : panel.controls) {
    // The page names a control in its steps as the session language does.
    Json k{{"id", c.id},       {"name", control_name(c.id)}, {"x", c.x},      {"y", c.y},
           {"width", c.width}, {"height", c.height},         {"kind", c.kind}};
    // Controls without a label of their own get no key at all, not a null one.
    if (const char* label = control_label(c.id)) k["label"] = label;
    // Should an id come twice in the help, the later text replaces the earlier.
    for (const auto& [id, text] : panel.help)
      if (id == c.id) k["help"] = utf8_from_cp1252(text);
    controls.push_back(k);
  }
  p["controls"] = controls;
  p["numbers"] = numbers_json(panel);
  return p;
}

}  // namespace

Json page_state(const PageMoment& m) {
  const SimHost& host = m.host;
  const Project& project = host.project();
  Json j;
  j["version"] = m.version;
  j["lifecycle"] = lifecycle_name(host.lifecycle());
  const Panel& panel = host.panel();
  j["panel"] = panel_json(panel);
  // The current image's alpha and what the clips on the panel make of it.
  j["matte"] = stats_json(stats_at_panel_clips(m.source_histogram, host.source().pixels.size(), panel), true);
  Json layers = Json::array();
  for (const Layer& l : project.layers)
    layers.push_back({{"name", utf8_name(l.name)}, {"first", l.first_image}, {"last", l.last_image()}});
  j["layers"] = layers;
  // The size is the destination's, whereas the matte above is counted over the source's pixels.
  j["image"] = {{"layer", project.current_layer},
                {"number", project.current_image},
                {"width", host.destination().width},
                {"height", host.destination().height}};
  // The key stays when no question waits, with null as its value.
  j["question"] = m.question != nullptr ? question_json(*m.question) : Json();
  j["message"] = utf8_from_cp1252(m.message);
  Json saved = Json::array();
  // Paths are compared as text, without touching the disk, and written with forward slashes: with
  // out "run", the file "run/a/b.tif" becomes "a/b.tif".
  for (const std::string& file : m.saved)
    saved.push_back(utf8_name(fs::path(file).lexically_relative(m.out).generic_string()));
  j["saved"] = saved;
  j["controller"] = m.controller;
  // Present only after an error, unlike the message, which may be an empty string.
  if (!m.error.empty()) j["error"] = utf8_from_cp1252(m.error);
  j["plugin_ms"] = m.plugin_ms;
  const auto& prefs = host.settings();
  // The key must be spelled "prefered" to match the settings; without the section or the key the
  // language is "english".
  const auto ml = prefs.find("multilanguage");
  j["language"] =
      ml != prefs.end() && ml->second.count("prefered") ? utf8_from_cp1252(ml->second.at("prefered")) : "english";
  return j;
}

Json against_state(const SimHost& host, const std::string& project) {
  const Project& p = host.project();
  // Null when the index is past the last layer, as in a project with no layers; the name sent is
  // then empty.
  const Layer* layer = p.current_layer < p.layers.size() ? &p.layers[p.current_layer] : nullptr;
  const fs::path folder = fs::path(project).lexically_normal();
  // A trailing slash leaves no file name, so the parent's is taken: "shots/a/" and "shots/a" both
  // give "a".
  const std::string name = (folder.has_filename() ? folder.filename() : folder.parent_path().filename()).string();
  return Json{{"project", utf8_name(project)},
              {"name", utf8_name(name)},
              {"layer", layer ? utf8_name(layer->name) : ""},
              {"image",
               {{"layer", p.current_layer},
                {"number", p.current_image},
                {"width", host.destination().width},
                {"height", host.destination().height}}},
              {"numbers", numbers_json(host.panel())},
              {"lifecycle", lifecycle_name(host.lifecycle())}};
}

}  // namespace hostsim
