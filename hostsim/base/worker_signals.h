// A worker thread takes no signal meant for the process: SIGINT and SIGTERM
// go to the thread that waits for them, whenever the worker was started
// (a pool started before the program blocked them would otherwise end it
// with the signal's default action).
#pragma once

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#endif

namespace hostsim {

inline void keep_signals_off_this_thread() {
#if !defined(_WIN32)
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
#endif
}

}  // namespace hostsim
