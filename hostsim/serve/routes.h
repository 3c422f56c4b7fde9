// The live host's routes: every request the page makes, answered from the
// request alone, without sockets, so that the server and the fuzzer of the
// request handling share one way in.
#pragma once

#include <atomic>

#include <httplib.h>

#include "hostsim/files/image_store.h"
#include "hostsim/serve/live_host.h"
#include "hostsim/serve/serve_config.h"

namespace hostsim {

// What every route works on.
struct Site {
  LiveHost& live;
  const ServeConfig& config;
  const ImageStore& images;
  int port = 0;                 // the port the server listens on
  int socket_port = 0;          // the port of its WebSocket (socket_server.h); 0, none
  std::atomic<int> streams{0};  // event streams open now
};

// Event streams each hold one of the server's workers for as long as they
// are open: at most this many at once, so that the others stay free for
// requests. The page's tabs share one stream a browser (events.js).
constexpr int kMostEventStreams = 8;

// The checks on a request's head, before its body is read: it comes from
// the page, with at most 100 header lines, a body of a stated length. True,
// with the refusal in res, when it is refused.
bool refused_by_head(const Site& site, const httplib::Request& req, httplib::Response& res);

// Answers req as the live host does: the checks that the request comes from
// the page first, then its route; a request no route takes is refused.
void answer_request(Site& site, const httplib::Request& req, httplib::Response& res);

}  // namespace hostsim
