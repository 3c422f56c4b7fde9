// Work split into bands and run at once: band 0 on the caller, the others on
// threads started once and kept, so that a picture the live view waits for
// pays no thread's start (starting them for each call cost a 1080p frame's
// reduction a quarter of a millisecond of its 1.25).
#pragma once

#include <cstddef>
#include <functional>

namespace hostsim {

// How many bands a call can run at once, the caller's own included: at
// least 1, at most 8.
size_t band_threads();

// Runs work(0) to work(bands - 1) and returns once all are done. A call
// made while another runs, or where the build has no threads, runs its
// bands one after the other on the caller.
void run_bands(size_t bands, const std::function<void(size_t)>& work);

}  // namespace hostsim
