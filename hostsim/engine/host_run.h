// One run of the host with the plug-in loaded, on a project of files: what
// `hostsim run` plays a session file through and `hostsim serve` drives
// from a browser. HostRun keeps the run's life cycle: it opens what the run
// needs, runs steps with the saved images, snapshots and transcript they
// make, and at the end stores the settings and the project. It prints
// nothing: what a person is told goes to the reporter it is given.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "hostsim/engine/reporter.h"
#include "hostsim/engine/run_config.h"
#include "hostsim/engine/session.h"
#include "hostsim/engine/transcript.h"
#include "hostsim/files/image_store.h"
#include "hostsim/files/settings_format.h"
#include "hostsim/sim/sim_host.h"

namespace hostsim {

class HostRun {
 public:
  // Starts the run; status() tells whether it could. session_name names the
  // steps' source in messages and the transcript ("live" for the browser).
  // The reporter must outlive the run.
  HostRun(const RunConfig& config, const ImageStore& images, const SettingsFormat& settings, std::string session_name,
          Reporter& reporter);
  ~HostRun();
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;

  // Non-zero when the run could not start (the reporter was told why).
  int status() const { return status_; }
  SimHost& host() { return *host_; }

  // Runs one step with everything a run does around it; returns why it
  // failed, if it did.
  SessionFailure step(const Step& step);
  // Runs one step even once a stop was requested: the host's own closing
  // steps, through which the plug-in stores its settings.
  SessionFailure closing_step(const Step& step);

  // The file the project's image was read from, empty for none (an image
  // made in memory, a gap).
  std::string image_file(size_t layer, int32_t number) const;

  // Tells the failure that ends the session and makes it the exit status.
  void stop_at(const SessionFailure& failure);

  // Ends the run: answers never asked for, the transcript, the settings, the
  // project, the summary. Returns the exit status.
  int finish();

  // Told of each transcript record as it is written, for a front end that shows them.
  std::function<void(const Record&)> on_record;

  // Writes the matte report of the frames so far into OUT/report.html and
  // OUT/report.json (and the CSV and JUnit files); returns a problem, or
  // none. counts, when given, gets the verdict.
  Problem write_report(QcCounts* counts = nullptr);

 private:
  struct State;
  void start(const ImageStore& images);
  void save_view(const std::string& file_name, const Image& pixels);
  void saved(const std::string& file, const Problem& problem);
  void written(const Layer& layer, int32_t number);
  const Problem* unread_current() const;
  SessionFailure write_snapshot(const std::string& name, const Image& picture);
  void logged(const Step& step, const std::string& note);
  void write_findings(int line);
  void keep(int status, const Problem& problem);
  void judge(const QcCounts& qc);

  std::unique_ptr<State> state_;
  std::unique_ptr<SimHost> host_;
  int status_ = kExitSuccess;
};

}  // namespace hostsim
