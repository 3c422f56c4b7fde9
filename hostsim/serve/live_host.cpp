#include "hostsim/serve/live_host.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "host/panel_interface.h"
#include "hostsim/base/cp1252.h"
#include "hostsim/engine/session.h"
#include "hostsim/files/panel_painter.h"
#include "hostsim/files/viewer_picture.h"
#include "hostsim/report/matte_stats.h"
#include "hostsim/serve/page_state.h"

namespace fs = std::filesystem;

namespace hostsim {

using Json = nlohmann::ordered_json;

namespace {

// A step of the page's that the host's state does not allow: the page offers
// only what the state allows, and a request out of turn (an old page, a
// second click) is refused here, before it reaches the plug-in, so that it
// is never taken for a fault of the plug-in's. Empty when the step may run.
std::string out_of_turn(const Step& step, const SimHost& host) {
  const Lifecycle now = host.lifecycle();
  const bool open = now == Lifecycle::kPanelOpen;
  switch (step.kind) {
    case Step::kOpen:
      if (now != Lifecycle::kNoRecord) return "the plug-in is open already";
      break;
    case Step::kParameters:
      if (now == Lifecycle::kNoRecord) return "the plug-in is not open yet";
      if (open) return "the panel is open already";
      break;
    case Step::kEvent:
      if (step.a == EVT_PANEL_OPENED) {
        if (open) return "the panel is open already";
      } else if (step.a == EVT_PANEL_CLOSED) {
        // The host reports the panel gone once the plug-in has closed it.
        if (now != Lifecycle::kPanelOpen && now != Lifecycle::kPanelClosed) return "the panel is not open";
      } else if (!open) {
        return "the panel is not open";
      }
      break;
    case Step::kMove:
    case Step::kClick:
    case Step::kSlide:
      if (!open) return "the panel is not open: open it first";
      break;
    case Step::kUndo:
      if (!host.undoable()) return "nothing to undo: no image has changed since the last undo point";
      break;
    default: break;
  }
  return {};
}

// Whether a step runs on the second version too: what opens, closes and
// moves the panel and the images, so that both show the same clips of the
// same image; a save, a write and an undo are the first version's.
bool shared_with_against(const Step& step) {
  switch (step.kind) {
    case Step::kOpen:
    case Step::kParameters:
    case Step::kEvent:
    case Step::kMove:
    case Step::kSlide:
    case Step::kPrefer:
    case Step::kClose: return true;
    case Step::kClick: return step.a != CTL_SAVE && step.a != CTL_WRITE;
    default: return false;
  }
}

}  // namespace

LiveHost::LiveHost(HostRun& run, const LiveReporter& reporter, std::string out, const ImageStore& images,
                   const ColourSystem& colour, HostRun* against, std::string against_project)
    : run_(run),
      reporter_(reporter),
      out_(std::move(out)),
      images_(images),
      colour_(colour),
      against_(against),
      against_project_(std::move(against_project)) {
  SimHost& host = run_.host();
  host.answers().live = [this](const Question& q) { return ask(q); };
  host.answers().show_message = [this](const std::string& text) {
    message_ = text;
    publish("message", Json{{"text", utf8_from_cp1252(text)}});
  };
  run_.on_record = [this](const Record& record) { publish("record", record); };
  host.set_announcements({[this] { announced(); }, [this] { early_.settle(); }});
  thread_ = std::thread([this] { host_thread(); });
}

LiveHost::~LiveHost() {
  stop();
  // The run may go on calling the plug-in after this object is gone.
  run_.host().set_announcements({});
}

namespace {

// What Escape answers, as closing the host's requester does.
LiveAnswer escape_answer(const Question& q) { return LiveAnswer{0, q.proposed, "", true}; }

}  // namespace

void LiveHost::stop() {
  {
    std::lock_guard<std::mutex> lock(engine_);
    stopping_ = true;
    if (question_ && !answer_) answer_ = escape_answer(*question_);
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  early_.settle();
  end_events();
}

void LiveHost::publish(const std::string& kind, const Json& data) {
  {
    std::lock_guard<std::mutex> lock(events_mutex_);
    // Dumped without indentation, the JSON stays on one data line, as an event stream needs; bytes
    // that are not UTF-8 are replaced instead of making dump throw.
    events_.push_back("event: " + kind + "\ndata: " + data.dump(-1, ' ', false, Json::error_handler_t::replace) +
                      "\n\n");
    // A page that falls this far behind reloads its state instead.
    while (events_.size() > 20000) {
      // An event's number is first_event_ plus its index, so both move together: when event 1 is
      // dropped, first_event_ becomes 2 and event 2 stands at index 0.
      events_.pop_front();
      ++first_event_;
    }
  }
  events_ready_.notify_all();
}

std::vector<std::pair<uint64_t, std::string>> LiveHost::events_after(uint64_t after, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(events_mutex_);
  const uint64_t woken = wakes_;
  auto newer = [&] { return first_event_ + events_.size() - 1 > after || events_ended_ || wakes_ != woken; };
  events_ready_.wait_for(lock, wait, newer);
  std::vector<std::pair<uint64_t, std::string>> out;
  for (uint64_t seq = std::max(after + 1, first_event_); seq < first_event_ + events_.size(); ++seq)
    out.emplace_back(seq, events_[seq - first_event_]);
  return out;
}

void LiveHost::end_events() {
  {
    std::lock_guard<std::mutex> lock(events_mutex_);
    events_ended_ = true;
  }
  events_ready_.notify_all();
}

void LiveHost::wake_event_readers() {
  {
    std::lock_guard<std::mutex> lock(events_mutex_);
    ++wakes_;
  }
  events_ready_.notify_all();
}

bool LiveHost::events_ended() {
  std::lock_guard<std::mutex> lock(events_mutex_);
  return events_ended_;
}

std::string LiveHost::record_history(size_t most) {
  std::lock_guard<std::mutex> lock(events_mutex_);
  // The records among the events kept, the last ones, as a JSON array.
  static const std::string kPrefix = "event: record\ndata: ";
  // Gathered newest first so that most cuts off the oldest, then written in reverse: of records 1
  // to 5 with most 2, it gathers 5 and 4 and writes [4,5]. The pointers stay valid because
  // events_mutex_ is held throughout.
  std::vector<const std::string*> records;
  for (auto it = events_.rbegin(); it != events_.rend() && records.size() < most; ++it)
    if (it->rfind(kPrefix, 0) == 0) records.push_back(&*it);
  std::string out = "[";
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const std::string& e = **it;
    if (out.size() > 1) out += ",";
    out.append(e, kPrefix.size(), e.size() - kPrefix.size() - 2);  // without the blank line that ends it
  }
  return out + "]";
}

void LiveHost::publish_progress(const char* verb, int64_t done, int64_t total) {
  publish("progress", Json{{"verb", verb}, {"done", done}, {"total", total}});
}

// With no event kept this is first_event_ - 1, so events_after starts at the next one published.
uint64_t LiveHost::last_event() {
  std::lock_guard<std::mutex> lock(events_mutex_);
  return first_event_ + events_.size() - 1;
}

// The plug-in asks on the host thread, inside a step: the question waits
// there, the engine free for the page's snapshots, until the page answers.
LiveAnswer LiveHost::ask(const Question& q) {
  std::unique_lock<std::mutex> lock(engine_, std::adopt_lock);
  if (ending_) {
    lock.release();
    return escape_answer(q);
  }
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
  // The first answer stands: a second one, sent before the host thread has picked the first up, is
  // refused.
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
    const Job job = jobs_.front();
    jobs_.pop_front();
    job_view_ = job.view;
    running_ = true;
    last_outcome_ = run_job(job.lines, job.closing);
    running_ = false;
    job_view_.reset();
    ++finished_jobs_;
    ++version_;
    publish("state", state_locked());
    wake_.notify_all();
  }
}

LiveHost::Outcome LiveHost::run_job(const std::string& lines, bool closing) {
  Outcome outcome;
  if (ending_ && !closing) {
    outcome.error = "the live host is ending";
    outcome.refused = true;
    return outcome;
  }
  const ParsedSession parsed = parse_session(lines, "live");
  if (parsed.error) outcome.error = parsed.error.text();
  const auto started = std::chrono::steady_clock::now();
  for (size_t i = 0; i < parsed.steps.size(); ++i) {
    Step step = parsed.steps[i];
    if (const std::string why = out_of_turn(step, run_.host()); !why.empty()) {
      outcome.error = why;
      outcome.refused = true;
      break;
    }
    // The view announced in an earlier step may be read yet; this one may change it.
    early_.settle();
    last_step_ = i + 1 == parsed.steps.size();
    // The session's lines are the page's steps, counted from the first.
    step.line = next_line_++;
    if (const SessionFailure failure = closing ? run_.closing_step(step) : run_.step(step)) {
      outcome.error = failure.problem.text();
      break;
    }
    if (std::string why = run_on_against(step, closing); !why.empty()) {
      outcome.error = "the second version: " + why;
      break;
    }
  }
  last_step_ = false;
  outcome.plugin_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return outcome;
}

// The step on the second version, after the first's, on this same thread:
// the plug-in's instances share its grey table, so that no two calls may
// overlap. Why it could not run there, or empty.
std::string LiveHost::run_on_against(const Step& step, bool closing) {
  if (against_ == nullptr || !shared_with_against(step)) return {};
  if (std::string why = out_of_turn(step, against_->host()); !why.empty()) return why;
  // The first's view may still be reduced meanwhile: that touches no pixel of the second's and calls no plug-in.
  const SessionFailure failure = closing ? against_->closing_step(step) : against_->step(step);
  return failure ? failure.problem.text() : std::string();
}

// On the host thread, inside the plug-in's host_update_rect.
void LiveHost::announced() {
  if (!job_view_ || job_view_->shows != ViewMode::kGrey || !last_step_) return;
  SimHost& host = run_.host();
  early_.start(host.destination(), host.options().channel_position, early_key(*job_view_));
}

// Builds the key both at the announcement and at the reply. If host_calls() reads 40 at the first
// and 41 at the second, the keys differ and the view is reduced again.
EarlyView::Key LiveHost::early_key(const ViewRequest& view) {
  const SimHost& host = run_.host();
  return EarlyView::Key{view.region, view.fit_width, view.fit_height, host.host_calls(),
                        host.destination().pixels.data()};
}

LiveHost::Outcome LiveHost::run_steps(const std::string& lines, const ViewRequest* view) {
  std::unique_lock<std::mutex> lock(engine_);
  if (question_) return Outcome{"a question waits for its answer", true, 0};
  return queue_and_wait(lock, lines, view, false);
}

LiveHost::Outcome LiveHost::queue_and_wait(std::unique_lock<std::mutex>& lock, const std::string& lines,
                                           const ViewRequest* view, bool closing) {
  jobs_.push_back(Job{lines, view ? std::optional<ViewRequest>(*view) : std::nullopt, closing});
  const uint64_t mine = ++queued_jobs_;
  wake_.notify_all();
  wake_.wait(lock, [&] { return finished_jobs_ >= mine || question_.has_value() || stopping_; });
  if (finished_jobs_ >= mine) return last_outcome_;
  return Outcome{"", question_.has_value(), 0};
}

bool LiveHost::end_calls() {
  std::unique_lock<std::mutex> lock(engine_);
  ending_ = true;
  const bool cut = running_ || !jobs_.empty();
  if (question_ && !answer_) answer_ = escape_answer(*question_);
  wake_.notify_all();
  // The plug-in's call returns, and the steps queued behind it are refused.
  wake_.wait(lock, [&] { return (!running_ && jobs_.empty()) || stopping_; });
  return cut;
}

LiveHost::Outcome LiveHost::close_panel() {
  std::unique_lock<std::mutex> lock(engine_);
  if (run_.host().lifecycle() != Lifecycle::kPanelOpen) return {};
  return queue_and_wait(lock, "event close-a\nevent closed\n", nullptr, true);
}

bool LiveHost::may_act(const std::string& client) {
  std::lock_guard<std::mutex> lock(engine_);
  // Control belongs to a page: a request that names none never has it.
  if (client.empty()) return false;
  // Asking takes control when nobody has it: the first page to ask keeps it until it releases it
  // or another page takes it.
  if (controller_.empty()) controller_ = client;
  return controller_ == client;
}

void LiveHost::release_control(const std::string& client) {
  {
    std::lock_guard<std::mutex> lock(engine_);
    if (client.empty() || controller_ != client) return;
    controller_.clear();
    ++version_;
  }
  // Outside the block above, because state() locks engine_ itself and the mutex cannot be locked
  // twice by one thread.
  publish("state", state());
}

// Unlike may_act, this takes control from whichever page holds it.
void LiveHost::take_control(const std::string& client) {
  if (client.empty()) return;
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

// Needs engine_ held. The state is remade only when version_ has moved, so a change made without
// raising version_ stays out until the next raise.
Json LiveHost::state_locked() {
  if (state_made_for_ == version_) return state_made_;
  state_made_ = make_state_locked();
  state_made_for_ = version_;
  return state_made_;
}

Json LiveHost::make_state_locked() {
  PageMoment m{run_.host(),
               version_,
               question_ ? &*question_ : nullptr,
               message_,
               reporter_.saved_files(),
               out_,
               controller_,
               last_outcome_.error,
               last_outcome_.plugin_ms,
               source_histogram_locked()};
  Json state = page_state(m);
  if (against_ != nullptr) state["against"] = against_state(against_->host(), against_project_);
  return state;
}

// Counting goes over the whole source image, so the result is kept until source_serial() changes,
// however often the state is remade.
const std::array<uint64_t, 256>& LiveHost::source_histogram_locked() {
  const SimHost& host = run_.host();
  if (histogram_serial_ != host.source_serial()) {
    alpha_histogram(host.source().pixels.data(), host.source().pixels.size(), source_histogram_);
    histogram_serial_ = host.source_serial();
  }
  return source_histogram_;
}

// Paints the whole panel and leaves sent_panel_ alone, so the patches snapshot sends are not
// disturbed.
Image LiveHost::panel_picture(const PanelRequest& panel) {
  std::lock_guard<std::mutex> lock(engine_);
  SimHost& host = run_.host();
  return paint_panel(host.panel(), host.options().channel_position, panel.scale, panel.outlines);
}

Image LiveHost::view_picture() {
  std::lock_guard<std::mutex> lock(engine_);
  SimHost& host = run_.host();
  return viewer_picture(host.destination(), host.options().channel_position, false);
}

ViewBytes LiveHost::view_bytes(const ViewRequest& view) {
  std::lock_guard<std::mutex> lock(engine_);
  return view_bytes_locked(view);
}

// State, panel and view are taken under one lock, so that they show the same moment.
LiveHost::Snapshot LiveHost::snapshot(const PanelRequest& panel, const ViewRequest& view) {
  std::lock_guard<std::mutex> lock(engine_);
  Snapshot s;
  s.state = state_locked();
  SimHost& host = run_.host();
  Image now = paint_panel(host.panel(), host.options().channel_position, panel.scale, panel.outlines);
  // Only the last panel sent is remembered, for all pages together. If its id is 7, a page with
  // since 7 gets a patch against it; one with since 6 gets a patch against an empty image, made
  // without relying on what it holds.
  const bool held = sent_panel_id_ != 0 && panel.since == sent_panel_id_;
  s.panel = panel_patch(held ? sent_panel_ : Image{}, now);
  // Ids from 1 to the largest the page's query may hold, then 1 again: 0 names no picture.
  sent_panel_id_ = sent_panel_id_ == INT32_MAX ? 1 : sent_panel_id_ + 1;
  s.panel.id = sent_panel_id_;
  sent_panel_ = std::move(now);
  s.view = view_bytes_locked(view);
  return s;
}

ViewBytes LiveHost::view_bytes_locked(const ViewRequest& view) {
  SimHost& host = run_.host();
  const ChannelOrder& order = host.options().channel_position;
  if (view.shows == ViewMode::kSource)
    return shrunk_source(shown_source_locked(view.colour), order, view.region, view.fit_width, view.fit_height,
                         view.channel);
  if (view.shows == ViewMode::kAgainst || view.shows == ViewMode::kDifference) {
    if (against_ == nullptr) return ViewBytes{};
    const Image& second = against_->host().destination();
    if (view.shows == ViewMode::kAgainst)
      return shrunk_view(second, order, view.region, view.fit_width, view.fit_height);
    // Only the region shown is compared: a zoomed view asks for a small part.
    return shrunk_view(grey_difference(host.destination(), second, view.region), ChannelOrder::rgba(), Region{},
                       view.fit_width, view.fit_height);
  }
  if (std::optional<ViewBytes> made = early_.take(early_key(view))) return std::move(*made);
  return shrunk_view(host.destination(), order, view.region, view.fit_width, view.fit_height);
}

// The current image's colour as floats when its file holds half or float
// samples and the plug-in has not changed it: read once a source.
const ColourPicture* LiveHost::file_colour_locked() {
  SimHost& host = run_.host();
  if (file_colour_serial_ != host.source_serial()) {
    file_colour_serial_ = host.source_serial();
    file_colour_.reset();
    const Project& project = host.project();
    const Layer* layer =
        project.current_layer < project.layers.size() ? &project.layers[project.current_layer] : nullptr;
    const bool changed = layer == nullptr || !layer->has_image(project.current_image) ||
                         layer->images[static_cast<size_t>(project.current_image - layer->first_image)].changed;
    const std::string file = run_.image_file(project.current_layer, project.current_image);
    Problem problem;
    if (!file.empty() && !changed) file_colour_ = images_.read_colour(file, ReadChoice{}, problem);
    if (file_colour_ && (file_colour_->width != host.source().width || file_colour_->height != host.source().height))
      file_colour_.reset();
  }
  return file_colour_ ? &*file_colour_ : nullptr;
}

// The source as the display shows it through the choice: the host's own
// image where the choice leaves its levels as they are (or cannot be made),
// else made once a source and a choice.
const Image& LiveHost::shown_source_locked(ColourChoice choice) {
  SimHost& host = run_.host();
  const ColourPicture* file = file_colour_locked();
  if (choice.input.empty()) {
    const Project& project = host.project();
    choice.input = colour_.input_for(run_.image_file(project.current_layer, project.current_image), file != nullptr);
  }
  if (file == nullptr && !colour_.changes_levels(choice)) return host.source();
  if (displayed_serial_ != host.source_serial() || !(displayed_choice_ == choice)) {
    displayed_serial_ = host.source_serial();
    displayed_choice_ = choice;
    std::string why;
    const ChannelOrder& order = host.options().channel_position;
    std::optional<Image> made = file != nullptr
                                    ? colour_.displayed(*file, order, choice, why)
                                    : colour_.displayed(colour_of(host.source(), order), order, choice, why);
    displayed_ = made ? std::move(*made) : Image{};
  }
  return displayed_.width > 0 ? displayed_ : host.source();
}

Json LiveHost::pixel_at(int32_t x, int32_t y) {
  std::lock_guard<std::mutex> lock(engine_);
  SimHost& host = run_.host();
  const Image& source = host.source();
  const Image& shown = host.destination();
  if (x < 0 || y < 0 || x >= source.width || y >= source.height || shown.width != source.width ||
      shown.height != source.height)
    return Json();
  const size_t i = static_cast<size_t>(y) * static_cast<size_t>(source.width) + static_cast<size_t>(x);
  const auto from = rgba_of(source.pixels[i], host.options().channel_position);
  const auto to = rgba_of(shown.pixels[i], host.options().channel_position);
  Json j{{"x", x},
         {"y", y},
         {"alpha", from[3]},
         {"red", from[0]},
         {"green", from[1]},
         {"blue", from[2]},
         {"luminance", luminance_of(from[0], from[1], from[2])}};
  if (file_colour_serial_ == host.source_serial() && file_colour_) {
    const float* f = &file_colour_->rgba[i * 4];
    j["file"] = {f[0], f[1], f[2], f[3]};
  }
  if (to[0] == to[1] && to[1] == to[2]) j["grey"] = to[0];
  else j["shown"] = {to[0], to[1], to[2]};
  if (against_ != nullptr) {
    const Image& second = against_->host().destination();
    if (second.width == shown.width && second.height == shown.height) {
      const auto other = rgba_of(second.pixels[i], host.options().channel_position);
      j["against"] = other[0];
    }
  }
  return j;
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
    // Converted before the content is moved back to the unloader, which leaves nothing here to
    // read.
    Image picture = rgba_picture(content, host.options().channel_position);
    if (project.unloader) project.unloader(l, number, std::move(content));
    return picture;
  }
  return rgba_picture(content, host.options().channel_position);
}

const ColourDisplays& LiveHost::colour_displays() {
  std::call_once(displays_once_, [this] { displays_ = colour_.displays(); });
  return displays_;
}

Problem LiveHost::write_report() {
  // Keeps steps from running while the report is written; a step already running is waited for.
  std::lock_guard<std::mutex> lock(engine_);
  return run_.write_report();
}

// index is a place in the list saved_files() gives now, the same list the state is made from; past
// its end there is no file.
std::optional<std::string> LiveHost::saved_file(size_t index) {
  std::lock_guard<std::mutex> lock(engine_);
  const std::vector<std::string> files = reporter_.saved_files();
  if (index >= files.size()) return std::nullopt;
  return files[index];
}

}  // namespace hostsim
