// The live host's port: every connection waits here until its request has
// arrived whole, within limits, and only then goes on to the HTTP server,
// which listens where no other program can reach it. A client that sends
// slowly, or a head of a million lines, holds a waiting thread of its own for
// a bounded time and a bounded number of bytes, never a worker the page needs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace hostsim {

struct GateLimits {
  size_t head_bytes = 16 * 1024;  // the request line and the header lines
  size_t head_lines = 100;        // header lines
  size_t body_bytes = 64 * 1024;
  // The whole request, head and body, from the connection's first moment.
  std::chrono::milliseconds deadline{5000};
  int connections = 512;  // open at once; more are closed as they come
};

class RequestGate {
 public:
  explicit RequestGate(GateLimits limits = {});
  ~RequestGate();
  RequestGate(const RequestGate&) = delete;
  RequestGate& operator=(const RequestGate&) = delete;

  // Listens on 127.0.0.1:port, 0 for any free one, the port its own alone
  // (no other listener may share it). The port taken, or -1 with errno set.
  int listen(int port);
  int port() const { return port_; }
  // Hands each whole request to the HTTP server on the local socket at path,
  // on a thread of its own, until stop(); closed is called each time a
  // connection has ended, its server side closed.
  void start(const std::string& path, std::function<void()> closed = nullptr);
  // Takes no more connections, and calls closed no more: those open end by themselves.
  void stop();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::thread acceptor_;
  int port_ = -1;
};

}  // namespace hostsim
