#include "hostsim/engine/stop_request.h"

#include <atomic>

namespace hostsim {

namespace {
// One for the process: a signal stops whatever run is going.
std::atomic<bool> g_stop{false};
}  // namespace

void request_stop() { g_stop = true; }
bool stop_requested() { return g_stop.load(); }

}  // namespace hostsim
