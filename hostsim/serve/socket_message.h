// The live host's socket: the page's requests as WebSocket messages, so
// that a step costs no fetch. A message is a request of the routes' own
// (routes.h), as JSON:
//   {"id": N, "method": "POST", "path": "/api/steps",
//    "params": {"pictures": "", "scale": "3", ...}, "client": "...", "body": "..."}
// and its reply a binary message, every number 32 bits, least significant
// byte first: the id, the status, the length of the content type, the
// content type, then the body as the route answers it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <httplib.h>

#include "hostsim/serve/routes.h"

namespace hostsim {

// A message is at most this long: requests are small (routes.cpp).
constexpr size_t kLargestMessage = 64 * 1024;

// Where a socket's messages come from: the page's Origin, as the browser
// sent it when the socket opened.
struct SocketPeer {
  std::string origin;
};

// Why a socket's opening is refused, or empty. host is the Host it asks for
// and must name the socket's own port on this machine (a name that only
// points here is a rebinding attack); origin must be the page's, which no
// other page can forge, so that no page from elsewhere acts through it.
std::string socket_refusal(const std::string& host, const std::string& origin, int page_port, int socket_port);

// The reply to a message, in the socket's form, answered by the routes as
// the request it makes: its Host the page's, its Origin the peer's.
std::string answer_message(Site& site, std::string_view text, const SocketPeer& peer);

}  // namespace hostsim
