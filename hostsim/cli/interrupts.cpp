/*
 * Blocks SIGINT and SIGTERM and lets a detached thread collect them with sigwait, so no signal
 * handler runs; on Windows it does nothing.
 */
#include "hostsim/cli/interrupts.h"

#include "hostsim/engine/stop_request.h"

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>
#endif

namespace hostsim {

#if defined(_WIN32)
void watch_interrupts() {}
#else
void watch_interrupts() {
  // Static, because the detached thread still reads it after this function has returned.
  static sigset_t endings;
  sigemptyset(&endings);
  sigaddset(&endings, SIGINT);
  sigaddset(&endings, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &endings, nullptr);
  std::thread([] {
    int signal_number = 0;
    sigwait(&endings, &signal_number);
    request_stop();
    sigwait(&endings, &signal_number);
    _exit(130);
  }).detach();
}
#endif

}  // namespace hostsim
