#include "hostsim/serve/socket_server.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "hostsim/serve/socket_message.h"

namespace hostsim {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct SocketServer::Listener {
  asio::io_context io;
  tcp::acceptor acceptor{io};
};

namespace {

using Opening = http::request<http::empty_body>;

// A refused opening, as the HTTP server refuses: the status, and the reason as JSON.
void refuse_opening(tcp::socket& socket, http::status status, const std::string& why) {
  http::response<http::string_body> res{status, 11};
  res.set(http::field::content_type, "application/json");
  res.body() = nlohmann::json{{"error", why}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  res.prepare_payload();
  beast::error_code ec;
  http::write(socket, res, ec);
}

// The opening's head, read within two seconds: a client slow to send it
// gives its thread back soon. The deadline shuts the socket, never closes
// it, so that its descriptor stays this session's until the session ends.
// False when no head came.
bool read_opening(asio::io_context& io, tcp::socket& socket, beast::flat_buffer& buffer, Opening& opening) {
  http::request_parser<http::empty_body> parser;
  parser.header_limit(8 * 1024);
  beast::error_code result = asio::error::timed_out;
  asio::steady_timer deadline(io, std::chrono::seconds(2));
  deadline.async_wait([&](beast::error_code ec) {
    beast::error_code ignored;
    if (!ec) socket.shutdown(tcp::socket::shutdown_both, ignored);
  });
  http::async_read(socket, buffer, parser, [&](beast::error_code ec, size_t) {
    result = ec;
    deadline.cancel();
  });
  io.run();
  if (result) return false;
  opening = parser.release();
  return true;
}

// One socket from its opening to its end: each message answered in turn.
void serve_socket(Site& site, int own_port, asio::io_context& io, tcp::socket& socket) {
  beast::flat_buffer buffer;
  Opening opening;
  if (!read_opening(io, socket, buffer, opening)) return;
  if (!websocket::is_upgrade(opening))
    return refuse_opening(socket, http::status::upgrade_required, "this port takes the live page's WebSocket only");
  const std::string origin(opening[http::field::origin]);
  if (const std::string why = socket_refusal(std::string(opening[http::field::host]), origin, site.port, own_port);
      !why.empty())
    return refuse_opening(socket, http::status::forbidden, why);
  websocket::stream<tcp::socket&> ws(socket);
  ws.read_message_max(kLargestMessage);
  beast::error_code ec;
  ws.accept(opening, ec);
  if (ec) return;
  ws.binary(true);
  // A reply goes as one frame: the page takes it in whole anyway.
  ws.auto_fragment(false);
  const SocketPeer peer{origin};
  for (;;) {
    beast::flat_buffer message;
    ws.read(message, ec);
    if (ec) return;
    const std::string reply = answer_message(site, beast::buffers_to_string(message.data()), peer);
    ws.write(asio::buffer(reply), ec);
    if (ec) return;
  }
}

}  // namespace

SocketServer::SocketServer() : listener_(std::make_unique<Listener>()) {}

SocketServer::~SocketServer() { stop(); }

int SocketServer::listen(int port) {
  beast::error_code ec;
  tcp::acceptor& a = listener_->acceptor;
  a.open(tcp::v4(), ec);
  // As the page's port: SO_REUSEADDR alone, so that a host started again
  // binds at once and a second host on the port is refused.
  if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), static_cast<uint16_t>(port)), ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    errno = ec.value();
    return 0;
  }
  port_ = a.local_endpoint().port();
  return port_;
}

void SocketServer::start(Site& site) {
  site_ = &site;
  acceptor_ = std::thread([this] { accept_loop(); });
}

void SocketServer::accept_loop() {
  while (!stopping_) {
    auto io = std::make_shared<asio::io_context>();
    tcp::socket socket(*io);
    beast::error_code ec;
    listener_->acceptor.accept(socket, ec);
    if (stopping_) return;
    if (ec) {
      // Out of descriptors, say: try again a little later, not at once.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    socket.set_option(tcp::no_delay(true), ec);
    const int fd = socket.native_handle();
    if (!admit(fd)) continue;  // the socket closes here: too many are open
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, io, fd, done, s = std::move(socket)]() mutable {
      serve_socket(*site_, port_, *io, s);
      forget(fd);  // before the socket closes, so that stop never shuts a descriptor reused since
      beast::error_code ignored;
      s.close(ignored);
      *done = true;
    });
    std::lock_guard<std::mutex> guard(lock_);
    sessions_.push_back({std::move(thread), std::move(done)});
  }
}

// Takes a socket in when fewer than kMostSockets are open, and gives the
// threads of the sockets ended back meanwhile.
bool SocketServer::admit(int fd) {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (!*it->done) {
      ++it;
      continue;
    }
    it->thread.join();
    it = sessions_.erase(it);
  }
  if (open_.size() >= static_cast<size_t>(kMostSockets)) return false;
  open_.insert(fd);
  return true;
}

void SocketServer::forget(int fd) {
  std::lock_guard<std::mutex> guard(lock_);
  open_.erase(fd);
}

void SocketServer::stop() {
  if (stopping_.exchange(true) || !acceptor_.joinable()) return;
  ::shutdown(listener_->acceptor.native_handle(), SHUT_RDWR);
  acceptor_.join();
  std::vector<Session> ending;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
    ending.swap(sessions_);
  }
  for (Session& s : ending) s.thread.join();
}

}  // namespace hostsim
