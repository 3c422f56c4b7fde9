// The host's command language, as far as hostsim speaks it. Command names are
// taken without regard to letter case; answers are decimal text.
#include "hostsim/sim/commands.h"

#include <algorithm>
#include <optional>

#include "hostsim/base/numbers.h"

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

std::string run_command(const std::string& command, ProjectStage& stage, ScriptedAnswers& answers, CallRecorder& log) {
  auto violate = [&](const std::string& what) { log.violate(ViolationKind::kCommand, what); };
  const Project& project = stage.project();
  if (command.find_first_of("\r\n") != std::string::npos) violate("command of more than one line: " + command);
  const size_t space = command.find(' ');
  const std::string name = lower(command.substr(0, space));
  const std::string rest = space == std::string::npos ? std::string() : command.substr(space + 1);
  // Any other command after a file answer means the plug-in took it.
  std::optional<std::string> refused;
  std::swap(refused, answers.file_answer_pending);
  if (name != "tv_reqfile") refused.reset();
  auto number_argument = [&]() -> std::optional<int32_t> {
    auto n = parse_int32(rest);
    if (!n) violate("command with a malformed number: " + command);
    return n;
  };
  auto layer_index = [&](int32_t id) -> std::optional<size_t> {
    for (size_t i = 0; i < project.layers.size(); ++i)
      if (project.layers[i].id == id) return i;
    return std::nullopt;
  };
  if (auto scripted = answers.commands.find(name); scripted != answers.commands.end() && !scripted->second.empty()) {
    std::string answer = scripted->second.front();
    scripted->second.pop_front();
    return answer;
  }
  const bool have_layer = !project.layers.empty();
  const Layer* current = have_layer ? &project.layers[project.current_layer] : nullptr;

  if (name == "tv_updateundo") {
    stage.set_undo_point();
    return "";
  }
  if (name == "tv_layergetimage") return std::to_string(project.current_image);
  if (name == "tv_layercurrentid") return current ? std::to_string(current->id) : "NONE";
  if (name == "tv_layerimage") {
    const auto n = number_argument();
    // An image the layer does not have, or the current one, changes nothing.
    if (n && current && current->has_image(*n) && *n != project.current_image)
      stage.make_current(project.current_layer, *n);
    return "";
  }
  if (name == "tv_layergetpos") {
    const auto id = number_argument();
    const auto index = id ? layer_index(*id) : std::nullopt;
    return index ? std::to_string(*index) : "ERROR no such layer";
  }
  if (name == "tv_layergetid") {
    const auto position = number_argument();
    if (position && *position >= 0 && static_cast<size_t>(*position) < project.layers.size())
      return std::to_string(project.layers[static_cast<size_t>(*position)].id);
    return "NONE";
  }
  if (name == "tv_layerset") {
    const auto id = number_argument();
    const auto index = id ? layer_index(*id) : std::nullopt;
    if (!index) return "ERROR no such layer";
    // The new layer shows the same image number when it has it, else its nearest image.
    const Layer& layer = project.layers[*index];
    if (layer.images.empty()) return "ERROR empty layer";
    const int32_t number = std::clamp(project.current_image, layer.first_image, layer.last_image());
    if (*index != project.current_layer || number != project.current_image) stage.make_current(*index, number);
    return "";
  }
  if (name == "tv_layerinfo") {
    const auto id = parse_int32(rest);
    const auto index = id ? layer_index(*id) : std::nullopt;
    if (!index) return "ERROR no such layer";
    const Layer& layer = project.layers[*index];
    // name, position, image count, kind, blending, first image, last image
    return layer.name + " " + std::to_string(*index) + " " + std::to_string(layer.images.size()) + " Color Normal " +
           std::to_string(layer.first_image) + " " + std::to_string(layer.last_image());
  }
  if (name == "tv_saveimage") {
    if (rest.empty()) violate("TV_SaveImage without a file name");
    stage.save(rest);
    return "";
  }
  if (name == "tv_reqfile") {
    // Prompt, then folder, file name and pattern, each after a vertical bar.
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
      const size_t bar = rest.find('|', from);
      fields.push_back(rest.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
      if (bar == std::string::npos) break;
      from = bar + 1;
    }
    if (fields.size() != 4) violate("file request without exactly three fields: " + command);
    if (refused) log.warn("the plug-in refused the file answer '" + *refused + "' and asked again");
    std::string typed;
    if (!answers.files.empty()) {
      typed = answers.files.front();
      answers.files.pop_front();
    } else if (answers.live) {
      Question q;
      q.kind = Question::kFile;
      q.text = fields[0];
      if (fields.size() > 1) q.folder = fields[1];
      if (fields.size() > 2) q.name = fields[2];
      if (fields.size() > 3) q.pattern = fields[3];
      const LiveAnswer given = answers.live(q);
      typed = given.cancelled ? "Cancel" : given.file;
    } else {
      log.warn("no answer queued for the file request: it was cancelled");
      return "Cancel";
    }
    const std::string answer =
        answers.as_file_dialog ? file_dialog_answer(typed, fields.size() > 1 ? fields[1] : "") : typed;
    if (!is_cancel(answer)) answers.file_answer_pending = answer;
    return answer;
  }
  violate("unknown command: " + command);
  return "ERROR unknown command";
}

}  // namespace hostsim
