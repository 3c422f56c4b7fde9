// One run of the host with the plug-in loaded, on a project of files: what
// `hostsim run` plays a session file through and `hostsim serve` drives
// from a browser. It loads the plug-in, opens the project and the settings
// file, writes the saved images, snapshots and transcript as steps run, and
// at the end stores the settings and the project.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/files/image_formats.h"
#include "hostsim/engine/runner.h"
#include "hostsim/engine/session.h"
#include "hostsim/sim/sim_host.h"
#include "hostsim/engine/transcript.h"

namespace hostsim {

// Checks what a run is given before anything is read or written; the exit
// status, 0 when it can go on. The reason is printed.
int check_run_config(const RunConfig& config, const ImageFormats& images);

class HostRun {
 public:
  // Starts the run; status() tells whether it could. session_name names the
  // steps' source in messages and the transcript ("live" for the browser).
  HostRun(const RunConfig& config, const ImageFormats& images, const SettingsFormat& settings,
          std::string session_name);
  ~HostRun();
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;

  // Non-zero when the run could not start (the reason was printed).
  int status() const { return status_; }
  SimHost& host() { return *host_; }

  // Runs one step with everything a run does around it; returns why it
  // failed, if it did.
  SessionFailure step(const Step& step);

  // Prints the failure that ends the session and makes it the exit status.
  void stop_at(const SessionFailure& failure);

  // Ends the run: answers never asked for, the transcript, the settings, the
  // project, the summary. Returns the exit status.
  int finish();

  // Told of each transcript record as it is written, for a front end that shows them.
  std::function<void(const Record&)> on_record;

  // Writes the matte report of the frames so far into OUT/report.html and
  // OUT/report.json; returns an error text, or empty.
  std::string write_report();

  // The files saved so far, in the order they were put in place.
  std::vector<std::string> saved_files() const;

 private:
  void write_findings(int line);
  void saved(const std::string& file, const std::string& error);

  struct State;
  std::unique_ptr<State> state_;
  std::unique_ptr<SimHost> host_;
  std::vector<std::string> saved_files_;
  int status_ = kExitSuccess;
};

}  // namespace hostsim
