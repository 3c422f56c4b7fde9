// The live host's socket server (Boost.Beast): a WebSocket on 127.0.0.1
// beside the page's HTTP server, through which the page sends its requests
// and gets their replies without a fetch's cost each (socket_message.h).
// Each socket has a thread of its own, not one of the HTTP server's
// workers; there are at most kMostSockets at once, and one that does not
// finish opening within two seconds is closed.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "hostsim/serve/routes.h"

namespace hostsim {

constexpr int kMostSockets = 32;

class SocketServer {
 public:
  SocketServer();
  ~SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  // Listens on the port of 127.0.0.1 given, or a free one for 0: the port,
  // or 0 when it could not be had (errno says why).
  int listen(int port);
  // Accepts the page's sockets on a thread of its own, answering them from site.
  void start(Site& site);
  // Closes the listener and every socket, and waits for their threads.
  void stop();

 private:
  struct Listener;
  struct Session {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void accept_loop();
  bool admit(int fd);
  void forget(int fd);

  Site* site_ = nullptr;
  int port_ = 0;
  std::unique_ptr<Listener> listener_;
  std::thread acceptor_;
  std::atomic<bool> stopping_{false};
  std::mutex lock_;
  std::set<int> open_;  // the sockets open now, shut from outside on stop
  std::vector<Session> sessions_;
};

}  // namespace hostsim
