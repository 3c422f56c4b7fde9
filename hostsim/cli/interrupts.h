// SIGINT and SIGTERM for a run from the shell: the first asks the run to stop
// (it finishes the writes in flight, leaves no temporary file and ends with
// its summary, status 130); a second ends the program at once.
#pragma once

namespace hostsim {

// Call before any thread starts: the threads take the blocked signals over,
// and one thread of its own waits for them.
void watch_interrupts();

}  // namespace hostsim
