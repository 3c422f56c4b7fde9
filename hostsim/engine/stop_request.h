// A request to stop the run, from a signal: the run drops the frames still
// to come, finishes the writes in flight and ends with its summary.
#pragma once

namespace hostsim {

void request_stop();
bool stop_requested();

}  // namespace hostsim
