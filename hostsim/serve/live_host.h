// The live host: the host run driven by a person in a browser. Steps come
// from the page as session lines ("click 9", "slide 1 -4") and run one at a
// time on the host's own thread, as the plug-in expects; a question of the
// plug-in's waits there for the page's answer. The page reads snapshots of
// the panel, the view and the state, and follows events as they happen.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/base/image.h"
#include "hostsim/engine/host_run.h"
#include "hostsim/files/colour_system.h"
#include "hostsim/files/viewer_picture.h"
#include "hostsim/serve/early_view.h"
#include "hostsim/serve/live_reporter.h"
#include "hostsim/serve/panel_patch.h"
#include "hostsim/serve/view_modes.h"

namespace hostsim {

// What the page shows of the current image: a region of it, shrunk to fit
// within fit_width x fit_height (viewer_picture.h); the plug-in's view, or
// the source with its alpha.
struct ViewRequest {
  Region region;
  int32_t fit_width = 0, fit_height = 0;
  ViewMode shows = ViewMode::kGrey;                // a mode drawn from one picture: the picture sent
  SourceChannel channel = SourceChannel::kColour;  // what of the source, when the source is sent
  ColourChoice colour;                             // the display and view the source is shown through
};

// How the page draws the panel: scale pixels a panel pixel, the controls
// outlined or not.
struct PanelRequest {
  int32_t scale = 3;
  bool outlines = false;
  int32_t since = 0;  // the id of the panel picture the page holds from a step's reply; 0, none
};

class LiveHost {
 public:
  // Drives run, which must outlive this object, from a thread of its own.
  // The reporter is the run's: it keeps the files saved for the page.
  // The source is shown through colour, its file's colour read from images.
  // against, when given, is the second version's run, which must outlive
  // this object too: the steps that move the panel and the images run on it
  // as well, each after the first's, on the same thread; saves, writes and
  // undo on the first alone.
  LiveHost(HostRun& run, const LiveReporter& reporter, std::string out, const ImageStore& images,
           const ColourSystem& colour, HostRun* against = nullptr, std::string against_project = {});
  ~LiveHost();
  LiveHost(const LiveHost&) = delete;
  LiveHost& operator=(const LiveHost&) = delete;

  struct Outcome {
    std::string error;      // a line that is no step, or a step that failed
    bool question = false;  // the steps wait for the answer to a question
    double plugin_ms = 0;   // time inside the plug-in's entry points
    bool refused = false;   // a step the host's state does not allow: none of it ran
  };
  // Runs the lines as session steps; returns when they have run or a
  // question waits for its answer. With the view the reply will show, the
  // last step's announced view is reduced while the step goes on.
  Outcome run_steps(const std::string& lines, const ViewRequest* view = nullptr);

  // Answers the question waiting; false when none waits.
  bool answer(const LiveAnswer& answer);

  // Only one page acts at a time: the one that took control last. A request
  // that names no page neither acts nor takes control.
  bool may_act(const std::string& client);
  void take_control(const std::string& client);
  // A page that goes away gives control back, when it has it.
  void release_control(const std::string& client);

  // Snapshots, each taken between steps or while a question waits.
  nlohmann::ordered_json state();
  Image panel_picture(const PanelRequest& panel);  // RGBA
  Image view_picture();                            // RGBA, as the viewer shows it
  // The view as the viewer shows it, or the source, packed small.
  ViewBytes view_bytes(const ViewRequest& view);
  // The state, the panel and the view of one moment, taken together.
  struct Snapshot {
    nlohmann::ordered_json state;
    PanelPatch panel;  // what changed since the picture the request holds
    ViewBytes view;
  };
  Snapshot snapshot(const PanelRequest& panel, const ViewRequest& view);
  // The pixel at x, y of the current image: the source's colour and alpha,
  // the file's own where its colour was read as floats, and what the view
  // shows there; null outside the image.
  nlohmann::ordered_json pixel_at(int32_t x, int32_t y);
  std::optional<Image> image_content(size_t layer, int32_t number);  // RGBA with alpha, as the project holds it
  std::optional<std::string> saved_file(size_t index);               // the path of the Nth file saved
  // What the colour config offers the source view, asked for once.
  const ColourDisplays& colour_displays();
  // The matte report of the frames saved and written so far, into OUT/report.html; a problem, or none.
  Problem write_report();

  // The events after sequence number after (state, record, question,
  // message), each "event: KIND\ndata: JSON\n\n", waiting up to wait for one.
  std::vector<std::pair<uint64_t, std::string>> events_after(uint64_t after, std::chrono::milliseconds wait);
  // Ends every event stream at once, so that the server can stop without
  // waiting for the pages' long waits; events_ended() says so to the streams.
  void end_events();
  bool events_ended();
  // Wakes the streams' waits without an event, so that each looks whether
  // its page is still there (a connection has just closed).
  void wake_event_readers();
  // The last records of the transcript so far, at most most of them, as a JSON
  // array: the history a page shows when it loads.
  std::string record_history(size_t most);
  // Tells the pages how far a save or a write has come.
  void publish_progress(const char* verb, int64_t done, int64_t total);
  // The sequence number of the last event so far (0 before the first).
  uint64_t last_event();

  // The host is ending: the question waiting, and any the plug-in asks from
  // now on, are answered as Escape answers them (the second button, the
  // number as proposed, no file), and the call in progress is let return.
  // Steps sent after this are refused. True when a call of the plug-in's was
  // in progress, which the ending cut short.
  bool end_calls();
  // Closes the panel as the host does when it ends, so that the plug-in
  // stores what the user set; runs even once the run was asked to stop.
  Outcome close_panel();

  // Stops the host thread; the run can then be finished.
  void stop();

 private:
  void host_thread();
  Outcome run_job(const std::string& lines, bool closing);
  std::string run_on_against(const Step& step, bool closing);
  Outcome queue_and_wait(std::unique_lock<std::mutex>& lock, const std::string& lines, const ViewRequest* view,
                         bool closing);
  void announced();
  EarlyView::Key early_key(const ViewRequest& view);
  LiveAnswer ask(const Question& question);
  void publish(const std::string& kind, const nlohmann::ordered_json& data);
  nlohmann::ordered_json state_locked();  // made once a version
  nlohmann::ordered_json make_state_locked();
  const std::array<uint64_t, 256>& source_histogram_locked();
  ViewBytes view_bytes_locked(const ViewRequest& view);
  const Image& shown_source_locked(ColourChoice choice);
  const ColourPicture* file_colour_locked();

  HostRun& run_;
  const LiveReporter& reporter_;
  std::string out_;
  std::mutex engine_;  // held by the host thread while a step runs, but for a question's wait
  std::condition_variable wake_;
  struct Job {
    std::string lines;
    std::optional<ViewRequest> view;  // the view its reply shows
    bool closing = false;             // the host's own closing steps, run even once stopping
  };
  std::deque<Job> jobs_;
  // While a job runs: the view its reply shows, and whether its last step is
  // running, whose announced view is the one the reply shows.
  std::optional<ViewRequest> job_view_;
  bool last_step_ = false;
  EarlyView early_;
  bool stopping_ = false;
  bool ending_ = false;   // end_calls() was called: questions are answered as Escape, steps refused
  bool running_ = false;  // a job's steps are running on the host thread
  int next_line_ = 1;
  uint64_t finished_jobs_ = 0, queued_jobs_ = 0;
  Outcome last_outcome_;
  std::optional<Question> question_;
  std::optional<LiveAnswer> answer_;
  std::string message_;
  uint64_t version_ = 0;  // moves on with every change of what state() shows
  std::string controller_;
  // The state of the version it was made for: a step's reply and its event
  // share one.
  nlohmann::ordered_json state_made_;
  uint64_t state_made_for_ = UINT64_MAX;
  // The current source's alpha histogram, and the source it was made of: a
  // clip's step changes the counts, not the image.
  std::array<uint64_t, 256> source_histogram_{};
  uint64_t histogram_serial_ = 0;
  // The panel picture the last step's reply brought, whole, and its id: the
  // next reply to the page that holds it brings only what changed.
  Image sent_panel_;
  int32_t sent_panel_id_ = 0;

  const ImageStore& images_;
  const ColourSystem& colour_;
  HostRun* against_;
  std::string against_project_;
  std::once_flag displays_once_;
  ColourDisplays displays_;
  // The current image's colour as its file holds it (none for 8 or 16 bits,
  // or an image the plug-in changed), and the source it was read for.
  std::optional<ColourPicture> file_colour_;
  uint64_t file_colour_serial_ = UINT64_MAX;
  // The source as the display shows it through the last choice, for that source.
  Image displayed_;
  ColourChoice displayed_choice_;
  uint64_t displayed_serial_ = UINT64_MAX;

  std::mutex events_mutex_;
  std::condition_variable events_ready_;
  std::deque<std::string> events_;
  uint64_t first_event_ = 1;  // the sequence number of events_.front()
  bool events_ended_ = false;
  uint64_t wakes_ = 0;  // wake_event_readers() calls so far

  std::thread thread_;
};

}  // namespace hostsim
