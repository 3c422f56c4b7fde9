// The host's command language, as far as hostsim speaks it. Command names are
// taken without regard to letter case; answers are decimal text.
#include "hostsim/sim/commands.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "hostsim/base/numbers.h"
#include "hostsim/sim/answer_source.h"

namespace hostsim {

namespace {

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool is_cancel(const std::string& answer) { return lower(answer) == "cancel"; }

}  // namespace

std::string file_dialog_answer(const std::string& typed, const std::string& proposed_folder) {
  if (typed.empty() || is_cancel(typed)) return typed;
  std::string path = typed;
  std::replace(path.begin(), path.end(), '/', '\\');
  if ((path.size() >= 2 && path[1] == ':') || path[0] == '\\') return path;
  std::string folder = proposed_folder;
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return (folder.empty() ? std::string("c:") : folder) + "\\" + path;
}

namespace {

// What a command's handler works on: its line, the text after its name, and
// the units it may change.
struct CommandCall {
  const std::string& command;
  const std::string& rest;
  ProjectStage& stage;
  ScriptedAnswers& answers;
  CallRecorder& log;
  std::optional<std::string> refused;  // a file answer the plug-in did not take, when one came before

  const Project& project() const { return stage.project(); }
  const Layer* current() const {
    return project().layers.empty() ? nullptr : &project().layers[project().current_layer];
  }
  void violate(const std::string& what) const { log.violate(ViolationKind::kCommand, what); }
  std::optional<int32_t> number_argument() const {
    auto n = parse_int32(rest);
    if (!n) violate("command with a malformed number: " + command);
    return n;
  }
  std::optional<size_t> layer_index(std::optional<int32_t> id) const {
    for (size_t i = 0; id && i < project().layers.size(); ++i)
      if (project().layers[i].id == *id) return i;
    return std::nullopt;
  }
};

std::string update_undo(CommandCall& c) {
  c.stage.set_undo_point();
  return "";
}

std::string layer_get_image(CommandCall& c) { return std::to_string(c.project().current_image); }

std::string layer_current_id(CommandCall& c) { return c.current() ? std::to_string(c.current()->id) : "NONE"; }

std::string layer_image(CommandCall& c) {
  const auto n = c.number_argument();
  // An image the layer does not have, or the current one, changes nothing.
  if (n && c.current() && c.current()->has_image(*n) && *n != c.project().current_image)
    c.stage.make_current(c.project().current_layer, *n);
  return "";
}

std::string layer_get_pos(CommandCall& c) {
  const auto index = c.layer_index(c.number_argument());
  return index ? std::to_string(*index) : "ERROR no such layer";
}

std::string layer_get_id(CommandCall& c) {
  const auto position = c.number_argument();
  if (position && *position >= 0 && static_cast<size_t>(*position) < c.project().layers.size())
    return std::to_string(c.project().layers[static_cast<size_t>(*position)].id);
  return "NONE";
}

std::string layer_set(CommandCall& c) {
  const auto index = c.layer_index(c.number_argument());
  if (!index) return "ERROR no such layer";
  // The new layer shows the same image number when it has it, else its nearest image.
  const Layer& layer = c.project().layers[*index];
  if (layer.images.empty()) return "ERROR empty layer";
  const int32_t number = std::clamp(c.project().current_image, layer.first_image, layer.last_image());
  if (*index != c.project().current_layer || number != c.project().current_image) c.stage.make_current(*index, number);
  return "";
}

std::string layer_info(CommandCall& c) {
  const auto index = c.layer_index(parse_int32(c.rest));
  if (!index) return "ERROR no such layer";
  const Layer& layer = c.project().layers[*index];
  // name, position, image count, kind, blending, first image, last image
  return layer.name + " " + std::to_string(*index) + " " + std::to_string(layer.images.size()) + " Color Normal " +
         std::to_string(layer.first_image) + " " + std::to_string(layer.last_image());
}

std::string save_image(CommandCall& c) {
  if (c.rest.empty()) c.violate("TV_SaveImage without a file name");
  c.stage.save(c.rest);
  return "";
}

// Prompt, then folder, file name and pattern, each after a vertical bar.
std::vector<std::string> request_fields(const std::string& rest) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (;;) {
    const size_t bar = rest.find('|', from);
    fields.push_back(rest.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) return fields;
    from = bar + 1;
  }
}

std::string request_file(CommandCall& c) {
  const std::vector<std::string> fields = request_fields(c.rest);
  if (fields.size() != 4) c.violate("file request without exactly three fields: " + c.command);
  if (c.refused) c.log.warn("the plug-in refused the file answer '" + *c.refused + "' and asked again");
  Question q;
  q.kind = Question::kFile;
  q.text = fields[0];
  if (fields.size() > 1) q.folder = fields[1];
  if (fields.size() > 2) q.name = fields[2];
  if (fields.size() > 3) q.pattern = fields[3];
  const std::string typed = answer_file(c.answers, q, c.log);
  const std::string answer = c.answers.as_file_dialog ? file_dialog_answer(typed, q.folder) : typed;
  if (!is_cancel(answer)) c.answers.file_answer_pending = answer;
  return answer;
}

// The commands the host takes, by name in small letters.
const std::pair<const char*, std::string (*)(CommandCall&)> kCommands[] = {
    {"tv_updateundo", update_undo}, {"tv_layergetimage", layer_get_image}, {"tv_layercurrentid", layer_current_id},
    {"tv_layerimage", layer_image}, {"tv_layergetpos", layer_get_pos},     {"tv_layergetid", layer_get_id},
    {"tv_layerset", layer_set},     {"tv_layerinfo", layer_info},          {"tv_saveimage", save_image},
    {"tv_reqfile", request_file},
};

}  // namespace

std::string run_command(const std::string& command, ProjectStage& stage, ScriptedAnswers& answers, CallRecorder& log) {
  if (command.find_first_of("\r\n") != std::string::npos)
    log.violate(ViolationKind::kCommand, "command of more than one line: " + command);
  const size_t space = command.find(' ');
  const std::string name = lower(command.substr(0, space));
  const std::string rest = space == std::string::npos ? std::string() : command.substr(space + 1);
  CommandCall call{command, rest, stage, answers, log, std::nullopt};
  // Any other command after a file answer means the plug-in took it.
  std::swap(call.refused, answers.file_answer_pending);
  if (name != "tv_reqfile") call.refused.reset();
  if (auto scripted = answers.commands.find(name); scripted != answers.commands.end() && !scripted->second.empty()) {
    std::string answer = scripted->second.front();
    scripted->second.pop_front();
    return answer;
  }
  for (const auto& [known, handler] : kCommands)
    if (name == known) return handler(call);
  call.violate("unknown command: " + command);
  return "ERROR unknown command";
}

}  // namespace hostsim
