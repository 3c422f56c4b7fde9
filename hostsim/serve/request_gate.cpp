#include "hostsim/serve/request_gate.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <boost/beast/http.hpp>

namespace hostsim {

namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

struct RequestGate::Shared {
  GateLimits limits;
  std::string path;
  std::mutex closing;            // held while closed is called or cleared
  std::function<void()> closed;  // cleared by stop(): connections may outlive the gate's owner
  int listener = -1;
  std::atomic<int> open{0};
};

namespace {

int milliseconds_left(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A refusal sent as the HTTP server sends one: the status and the reason as JSON.
void refuse(int fd, int status, const char* reason, const std::string& why) {
  const std::string body = "{\"error\":\"" + why + "\"}";
  const std::string reply =
      "HTTP/1.1 " + std::to_string(status) + " " + reason +
      "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\n\r\n" + body;
  [[maybe_unused]] const ssize_t sent = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
  // Closed with the client's bytes unread, the connection would be reset and
  // the client could lose the answer before reading it: the sending side is
  // shut, and what still comes is read and dropped for a tenth of a second,
  // time enough for a client on this machine to read the answer.
  ::shutdown(fd, SHUT_WR);
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(100);
  char sink[4096];
  for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, milliseconds_left(end)) > 0;)
    if (::recv(fd, sink, sizeof sink, 0) <= 0) return;
}

// The request's bytes as they came, once its head and body have all arrived
// within the limits; empty, the client refused, when they did not.
std::string whole_request(int fd, const GateLimits& limits) {
  const Clock::time_point end = Clock::now() + limits.deadline;
  http::request_parser<http::string_body> parser;
  parser.header_limit(static_cast<std::uint32_t>(limits.head_bytes));
  parser.body_limit(limits.body_bytes);
  parser.eager(true);  // the body parsed in the same pass as the head that comes with it
  std::string raw;
  size_t parsed = 0;  // of raw, the bytes the parser has taken
  char chunk[4096];
  while (!parser.is_done()) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, milliseconds_left(end));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0)
      return refuse(fd, 408, "Request Timeout",
                    "a request arrives whole within " + std::to_string(limits.deadline.count()) + " ms"),
             "";
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return {};
    raw.append(chunk, static_cast<size_t>(n));
    boost::beast::error_code ec;
    parsed += parser.put(boost::asio::buffer(raw.data() + parsed, raw.size() - parsed), ec);
    // Chunks are refused as the server refuses them, before their limit is met.
    if (parser.is_header_done() && parser.chunked())
      return refuse(fd, 411, "Length Required", "a request's body comes with its length, not in chunks"), "";
    if (ec == http::error::need_more) continue;
    if (ec == http::error::header_limit)
      return refuse(fd, 431, "Request Header Fields Too Large",
                    "a request's head is at most " + std::to_string(limits.head_bytes) + " bytes"),
             "";
    if (ec == http::error::body_limit)
      return refuse(fd, 413, "Payload Too Large",
                    "a request's body is at most " + std::to_string(limits.body_bytes) + " bytes"),
             "";
    if (ec) return refuse(fd, 400, "Bad Request", "this is no HTTP request"), "";
    if (parser.is_header_done() &&
        static_cast<size_t>(std::distance(parser.get().begin(), parser.get().end())) > limits.head_lines)
      return refuse(fd, 431, "Request Header Fields Too Large",
                    "a request has at most " + std::to_string(limits.head_lines) + " header lines"),
             "";
  }
  return raw;
}

int connect_local(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

bool send_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 10000) <= 0) return false;  // a reader that takes nothing for 10 s is gone
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The server's answer back to the client until either side closes; a
// client that goes closes the server's side at once, so that an event
// stream's worker learns of it on its next look.
void relay(int client, int server) {
  char chunk[16384];
  for (;;) {
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[0].revents != 0 && ::recv(client, chunk, sizeof chunk, 0) <= 0) return;  // more from it is not read
    if (p[1].revents == 0) continue;
    const ssize_t n = ::recv(server, chunk, sizeof chunk, 0);
    if (n <= 0 || !send_all(client, chunk, static_cast<size_t>(n))) return;
  }
}

void serve_connection(int client, const std::shared_ptr<RequestGate::Shared>& shared) {
  const std::string request = whole_request(client, shared->limits);
  if (!request.empty()) {
    const int server = connect_local(shared->path);
    if (server < 0) refuse(client, 503, "Service Unavailable", "the live host is ending");
    else if (send_all(server, request.data(), request.size())) relay(client, server);
    if (server >= 0) ::close(server);
    const std::lock_guard<std::mutex> lock(shared->closing);
    if (server >= 0 && shared->closed) shared->closed();
  }
  ::shutdown(client, SHUT_RDWR);
  ::close(client);
  --shared->open;
}

}  // namespace

RequestGate::RequestGate(GateLimits limits) : shared_(std::make_shared<Shared>()) { shared_->limits = limits; }

RequestGate::~RequestGate() {
  stop();
  if (shared_->listener >= 0) ::close(shared_->listener);
}

int RequestGate::listen(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Reuse of a port whose last connections wait out their close, never of
  // one another program listens on (that would be SO_REUSEPORT).
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 128) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  shared_->listener = fd;
  return port_ = ntohs(address.sin_port);
}

void RequestGate::start(const std::string& path, std::function<void()> closed) {
  shared_->path = path;
  shared_->closed = std::move(closed);
  acceptor_ = std::thread([shared = shared_] {
    for (;;) {
      const int client = ::accept4(shared->listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0 && (errno == EINTR || errno == ECONNABORTED)) continue;
      if (client < 0 && (errno == EMFILE || errno == ENFILE)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // until a connection ends
        continue;
      }
      if (client < 0) return;  // stop() shut the listener
      if (shared->open.fetch_add(1) >= shared->limits.connections) {
        --shared->open;
        ::close(client);
        continue;
      }
      const int yes = 1;
      ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      std::thread(serve_connection, client, shared).detach();
    }
  });
}

void RequestGate::stop() {
  if (!acceptor_.joinable()) return;
  ::shutdown(shared_->listener, SHUT_RDWR);
  acceptor_.join();
  const std::lock_guard<std::mutex> lock(shared_->closing);
  shared_->closed = nullptr;
}

}  // namespace hostsim
