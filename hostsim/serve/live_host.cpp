#include "hostsim/serve/live_host.h"

#include <algorithm>
#include <filesystem>

#include "hostsim/base/cp1252.h"
#include "hostsim/report/matte_report.h"
#include "hostsim/files/panel_painter.h"
#include "hostsim/engine/session.h"
#include "hostsim/files/viewer_picture.h"

namespace fs = std::filesystem;

namespace hostsim {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const std::string& bytes) {
  bool exact = true;
  return utf8_from_cp1252(bytes, exact);
}

const char* lifecycle_name(Lifecycle l) {
  switch (l) {
    case Lifecycle::kNoRecord: return "no-record";
    case Lifecycle::kOpened: return "opened";
    case Lifecycle::kPanelOpen: return "panel-open";
    case Lifecycle::kPanelClosed: return "panel-closed";
  }
  return "unknown";
}

Json question_json(const Question& q) {
  Json j;
  j["kind"] = q.kind == Question::kChoice ? "choice" : q.kind == Question::kNumber ? "number" : "file";
  j["text"] = utf8(q.text);
  if (q.kind == Question::kChoice) {
    j["first"] = utf8(q.first);
    j["second"] = utf8(q.second);
  } else if (q.kind == Question::kNumber) {
    j["proposed"] = q.proposed;
    j["minimum"] = q.minimum;
    j["maximum"] = q.maximum;
  } else {
    j["folder"] = utf8(q.folder);
    j["name"] = utf8(q.name);
    j["pattern"] = utf8(q.pattern);
  }
  return j;
}

Json numbers_json(const Panel& panel) {
  const PanelNumbers n = printed_numbers(panel);
  Json j = Json::object();
  if (n.low >= 0) j["low"] = n.low;
  if (n.middle >= 0) j["middle"] = n.middle;
  if (n.high >= 0) j["high"] = n.high;
  return j;
}

}  // namespace

LiveHost::LiveHost(HostRun& run, std::string out) : run_(run), out_(std::move(out)) {
  SimHost& host = run_.host();
  host.answers().live = [this](const Question& q) { return ask(q); };
  host.answers().show_message = [this](const std::string& text) {
    message_ = text;
    publish("message", Json{{"text", utf8(text)}});
  };
  run_.on_record = [this](const Record& record) { publish("record", record); };
  thread_ = std::thread([this] { host_thread(); });
}

LiveHost::~LiveHost() { stop(); }

void LiveHost::stop() {
  {
    std::lock_guard<std::mutex> lock(engine_);
    stopping_ = true;
    if (question_ && !answer_) answer_ = LiveAnswer{0, question_->proposed, "", true};
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  events_ready_.notify_all();
}

void LiveHost::publish(const std::string& kind, const Json& data) {
  {
    std::lock_guard<std::mutex> lock(events_mutex_);
    events_.push_back("event: " + kind + "\ndata: " + data.dump(-1, ' ', false, Json::error_handler_t::replace) +
                      "\n\n");
    // A page that falls this far behind reloads its state instead.
    while (events_.size() > 20000) {
      events_.pop_front();
      ++first_event_;
    }
  }
  events_ready_.notify_all();
}

std::vector<std::pair<uint64_t, std::string>> LiveHost::events_after(uint64_t after, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(events_mutex_);
  auto newer = [&] { return first_event_ + events_.size() - 1 > after || stopping_; };
  events_ready_.wait_for(lock, wait, newer);
  std::vector<std::pair<uint64_t, std::string>> out;
  for (uint64_t seq = std::max(after + 1, first_event_); seq < first_event_ + events_.size(); ++seq)
    out.emplace_back(seq, events_[seq - first_event_]);
  return out;
}

uint64_t LiveHost::last_event() {
  std::lock_guard<std::mutex> lock(events_mutex_);
  return first_event_ + events_.size() - 1;
}

// The plug-in asks on the host thread, inside a step: the question waits
// there, the engine free for the page's snapshots, until the page answers.
LiveAnswer LiveHost::ask(const Question& q) {
  std::unique_lock<std::mutex> lock(engine_, std::adopt_lock);
  question_ = q;
  answer_.reset();
  last_outcome_.question = true;
  ++version_;
  publish("question", question_json(q));
  wake_.notify_all();
  wake_.wait(lock, [&] { return answer_.has_value(); });
  LiveAnswer given = *answer_;
  question_.reset();
  answer_.reset();
  last_outcome_.question = false;
  ++version_;      // the question is gone from the state
  lock.release();  // the step goes on holding the engine
  return given;
}

bool LiveHost::answer(const LiveAnswer& given) {
  std::lock_guard<std::mutex> lock(engine_);
  if (!question_ || answer_) return false;
  answer_ = given;
  wake_.notify_all();
  return true;
}

void LiveHost::host_thread() {
  std::unique_lock<std::mutex> lock(engine_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    const std::string text = jobs_.front();
    jobs_.pop_front();
    Outcome outcome;
    const ParsedSession parsed = parse_session(text, "live");
    if (!parsed.error.empty()) outcome.error = parsed.error;
    const auto started = std::chrono::steady_clock::now();
    for (Step step : parsed.steps) {
      // The session's lines are the page's steps, counted from the first.
      step.line = next_line_++;
      if (const SessionFailure failure = run_.step(step)) {
        outcome.error = failure.text;
        break;
      }
    }
    outcome.plugin_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    last_outcome_ = outcome;
    ++finished_jobs_;
    ++version_;
    publish("state", state_locked());
    wake_.notify_all();
  }
}

LiveHost::Outcome LiveHost::run_steps(const std::string& lines) {
  std::unique_lock<std::mutex> lock(engine_);
  if (question_) return Outcome{"a question waits for its answer", true, 0};
  jobs_.push_back(lines);
  const uint64_t mine = ++queued_jobs_;
  wake_.notify_all();
  wake_.wait(lock, [&] { return finished_jobs_ >= mine || question_.has_value() || stopping_; });
  if (finished_jobs_ >= mine) return last_outcome_;
  return Outcome{"", question_.has_value(), 0};
}

bool LiveHost::may_act(const std::string& client) {
  std::lock_guard<std::mutex> lock(engine_);
  if (controller_.empty()) controller_ = client;
  return controller_ == client;
}

void LiveHost::take_control(const std::string& client) {
  {
    std::lock_guard<std::mutex> lock(engine_);
    controller_ = client;
    ++version_;
  }
  publish("state", state());
}

Json LiveHost::state() {
  std::lock_guard<std::mutex> lock(engine_);
  return state_locked();
}

Json LiveHost::state_locked() {
  if (state_made_for_ == version_) return state_made_;
  state_made_ = make_state_locked();
  state_made_for_ = version_;
  return state_made_;
}

Json LiveHost::make_state_locked() {
  SimHost& host = run_.host();
  const Project& project = host.project();
  Json j;
  j["version"] = version_;
  j["lifecycle"] = lifecycle_name(host.lifecycle());
  const Panel& panel = host.panel();
  Json p;
  p["open"] = panel.open;
  p["width"] = panel.width;
  p["height"] = panel.height;
  p["title"] = utf8(panel.title);
  Json controls = Json::array();
  for (const Control& c : panel.controls) {
    Json k{{"id", c.id}, {"x", c.x}, {"y", c.y}, {"width", c.width}, {"height", c.height}, {"kind", c.kind}};
    for (const auto& [id, text] : panel.help)
      if (id == c.id) k["help"] = utf8(text);
    controls.push_back(k);
  }
  p["controls"] = controls;
  p["numbers"] = numbers_json(panel);
  j["panel"] = p;
  // The current image's alpha and what the clips on the panel make of it.
  j["matte"] = stats_json(stats_at_panel_clips(host.source(), panel), true);
  Json layers = Json::array();
  for (const Layer& l : project.layers)
    layers.push_back({{"name", l.name}, {"first", l.first_image}, {"last", l.last_image()}});
  j["layers"] = layers;
  j["image"] = {{"layer", project.current_layer},
                {"number", project.current_image},
                {"width", host.destination().width},
                {"height", host.destination().height}};
  j["question"] = question_ ? question_json(*question_) : Json();
  j["message"] = utf8(message_);
  Json saved = Json::array();
  for (const std::string& file : run_.saved_files())
    saved.push_back(fs::path(file).lexically_relative(out_).generic_string());
  j["saved"] = saved;
  j["controller"] = controller_;
  if (!last_outcome_.error.empty()) j["error"] = utf8(last_outcome_.error);
  j["plugin_ms"] = last_outcome_.plugin_ms;
  const auto& prefs = host.settings();
  const auto ml = prefs.find("multilanguage");
  j["language"] = ml != prefs.end() && ml->second.count("prefered") ? utf8(ml->second.at("prefered")) : "english";
  return j;
}

Image LiveHost::panel_picture(int32_t scale) {
  std::lock_guard<std::mutex> lock(engine_);
  SimHost& host = run_.host();
  return paint_panel(host.panel(), host.options().channel_position, scale);
}

Image LiveHost::view_picture() {
  std::lock_guard<std::mutex> lock(engine_);
  SimHost& host = run_.host();
  return viewer_picture(host.destination(), host.options().channel_position, false);
}

std::string LiveHost::view_bytes(int32_t fit_width, int32_t fit_height, int32_t& width, int32_t& height,
                                 int& channels) {
  std::lock_guard<std::mutex> lock(engine_);
  return view_bytes_locked(fit_width, fit_height, width, height, channels);
}

LiveHost::Snapshot LiveHost::snapshot(int32_t panel_scale, int32_t fit_width, int32_t fit_height) {
  std::lock_guard<std::mutex> lock(engine_);
  Snapshot s;
  s.state = state_locked();
  SimHost& host = run_.host();
  s.panel = paint_panel(host.panel(), host.options().channel_position, panel_scale);
  s.view = view_bytes_locked(fit_width, fit_height, s.view_width, s.view_height, s.view_channels);
  return s;
}

std::string LiveHost::view_bytes_locked(int32_t fit_width, int32_t fit_height, int32_t& width, int32_t& height,
                                        int& channels) {
  SimHost& host = run_.host();
  const Image& view = host.destination();
  // The size shown: the whole image within the frame, its proportions kept, never larger than it is.
  double shrink = 1.0;
  if (fit_width > 0 && fit_height > 0 && view.width > 0 && view.height > 0)
    shrink =
        std::min({1.0, static_cast<double>(fit_width) / view.width, static_cast<double>(fit_height) / view.height});
  width = std::max(1, static_cast<int32_t>(view.width * shrink));
  height = std::max(1, static_cast<int32_t>(view.height * shrink));
  if (view.width == 0 || view.height == 0) width = height = 0;
  const int8_t* order = host.options().channel_position;
  const auto r = static_cast<size_t>(order[0]), g = static_cast<size_t>(order[1]), b = static_cast<size_t>(order[2]);
  // The nearest source pixel of each pixel shown: its column's offset, and each row's start.
  std::vector<size_t> columns(static_cast<size_t>(width)), rows(static_cast<size_t>(height));
  for (int32_t x = 0; x < width; ++x)
    columns[static_cast<size_t>(x)] = static_cast<size_t>(static_cast<int64_t>(x) * view.width / width) * 4;
  const auto* bytes = reinterpret_cast<const uint8_t*>(view.pixels.data());
  for (int32_t y = 0; y < height; ++y)
    rows[static_cast<size_t>(y)] =
        static_cast<size_t>(static_cast<int64_t>(y) * view.height / height) * static_cast<size_t>(view.width) * 4;
  bool grey = true;
  for (size_t y = 0; y < rows.size() && grey; ++y)
    for (size_t x = 0; x < columns.size() && grey; ++x) {
      const uint8_t* p = bytes + rows[y] + columns[x];
      grey = p[r] == p[g] && p[g] == p[b];
    }
  channels = grey ? 1 : 4;
  std::string out(columns.size() * rows.size() * static_cast<size_t>(channels), '\0');
  auto* to = reinterpret_cast<uint8_t*>(out.data());
  for (size_t y = 0; y < rows.size(); ++y) {
    const uint8_t* row = bytes + rows[y];
    if (grey) {
      for (size_t x = 0; x < columns.size(); ++x) *to++ = row[columns[x] + r];
      continue;
    }
    for (size_t x = 0; x < columns.size(); ++x, to += 4) {
      const uint8_t* p = row + columns[x];
      to[0] = p[r];
      to[1] = p[g];
      to[2] = p[b];
      to[3] = 255;  // the viewer shows the image opaque
    }
  }
  return out;
}

std::optional<Image> LiveHost::image_content(size_t layer, int32_t number) {
  std::lock_guard<std::mutex> lock(engine_);
  SimHost& host = run_.host();
  const Project& project = host.project();
  if (layer >= project.layers.size() || !project.layers[layer].has_image(number)) return std::nullopt;
  const Layer& l = project.layers[layer];
  // The current image as the host gives it to the plug-in; any other as the project holds it.
  Image content;
  if (layer == project.current_layer && number == project.current_image) {
    content = host.source();
  } else if (const auto& slot = l.images[static_cast<size_t>(number - l.first_image)].content) {
    content = *slot;
  } else if (project.loader) {
    content = project.loader(l, number);
  }
  const int8_t rgba[4] = {0, 1, 2, 3};
  Image out = make_image(content.width, content.height);
  for (size_t i = 0; i < content.pixels.size(); ++i) {
    const auto c = rgba_of(content.pixels[i], host.options().channel_position);
    out.pixels[i] = host_pixel(rgba, c[0], c[1], c[2], c[3]);
  }
  return out;
}

std::string LiveHost::write_report() {
  std::lock_guard<std::mutex> lock(engine_);
  return run_.write_report();
}

std::optional<std::string> LiveHost::saved_file(size_t index) {
  std::lock_guard<std::mutex> lock(engine_);
  const std::vector<std::string> files = run_.saved_files();
  if (index >= files.size()) return std::nullopt;
  return files[index];
}

}  // namespace hostsim
