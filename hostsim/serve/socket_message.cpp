/*
 * Turns one JSON message of the socket into a request for the routes, and their response into one
 * binary frame. answer_message has the text checked and converted, hands the request to
 * answer_request and packs the result; a message that fails a check never reaches the routes and
 * gets a 400 in the same frame form. socket_refusal stands apart: it judges the Host and Origin of
 * an opening, before messages are read.
 */
#include "hostsim/serve/socket_message.h"

#include <nlohmann/json.hpp>

#include "hostsim/serve/wire_numbers.h"

namespace hostsim {

namespace {

using Json = nlohmann::json;

bool is_text(const Json& message, const char* name) {
  const auto it = message.find(name);
  return it != message.end() && it->is_string();
}

// The fields a message must have, each of its kind; why not, or empty.
std::string message_problem(const Json& message) {
  if (!message.is_object()) return "a message is a JSON object";
  const auto id = message.find("id");
  // The order matters: the iterator is read only once the id is known to exist. Negative and
  // fractional ids fail the unsigned test, and 4294967296 is refused here rather than cut to 0 by
  // the later conversion to 32 bits.
  if (id == message.end() || !id->is_number_unsigned() || *id > UINT32_MAX)
    return "a message's id is a whole number from 0 to 4294967295";
  for (const char* name : {"method", "path"})
    if (!is_text(message, name)) return std::string("a message's ") + name + " is a text";
  for (const char* name : {"client", "body"})
    if (message.contains(name) && !is_text(message, name)) return std::string("a message's ") + name + " is a text";
  const auto params = message.find("params");
  if (params == message.end()) return {};
  if (!params->is_object()) return "a message's params are an object of texts";
  for (const auto& [name, value] : params->items())
    if (!value.is_string()) return "the param " + name + " is not a text";
  return {};
}

// A reply in the socket's form (socket_message.h).
std::string reply_frame(uint32_t id, const httplib::Response& res) {
  const std::string type = res.get_header_value("Content-Type");
  std::string out;
  // The three numbers take 12 of the 16 bytes. With the type "application/json", 16 long, the body
  // starts at byte 28.
  out.reserve(16 + type.size() + res.body.size());
  append_number32(out, id);
  append_number32(out, static_cast<size_t>(res.status));
  append_number32(out, type.size());
  out += type;
  out += res.body;
  return out;
}

std::string refusal(uint32_t id, const std::string& why) {
  httplib::Response res;
  res.status = 400;
  res.set_content(Json{{"error", why}}.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
  return reply_frame(id, res);
}

// The request a message makes, as the server would have read it from the
// page; false, with why, when the message is not one.
bool request_of_message(std::string_view text, const SocketPeer& peer, int page_port, httplib::Request& req,
                        uint32_t& id, std::string& why) {
  // Stays 0 until the whole message has passed, so a refusal for a bad method carries id 0 even
  // when the message had a valid id.
  id = 0;
  if (text.size() > kLargestMessage) {
    why = "a message is at most 64 KiB";
    return false;
  }
  // Parsing without exceptions: malformed text gives a discarded value, which is no object, so
  // message_problem refuses it.
  const Json message = Json::parse(text, nullptr, false);
  if (why = message_problem(message); !why.empty()) return false;
  id = message["id"].get<uint32_t>();
  req.method = message["method"].get<std::string>();
  req.path = message["path"].get<std::string>();
  if (message.contains("params"))
    for (const auto& [name, value] : message["params"].items()) req.params.emplace(name, value.get<std::string>());
  req.body = message.value("body", std::string());
  // Host and Origin come from the server's port and the socket's opening, never from the message,
  // so a message cannot choose the origin the routes check.
  req.headers.emplace("Host", "127.0.0.1:" + std::to_string(page_port));
  req.headers.emplace("Origin", peer.origin);
  if (message.contains("client")) req.headers.emplace("X-Client", message["client"].get<std::string>());
  return true;
}

}  // namespace

std::string socket_refusal(const std::string& host, const std::string& origin, int page_port, int socket_port) {
  const std::string page = std::to_string(page_port), own = std::to_string(socket_port);
  const bool ours = host == "127.0.0.1:" + own || host == "localhost:" + own;
  const bool from_page = origin == "http://127.0.0.1:" + page || origin == "http://localhost:" + page;
  if (ours && from_page) return {};
  return "this host answers only its own page, at http://127.0.0.1:" + page + "/";
}

std::string answer_message(Site& site, std::string_view text, const SocketPeer& peer) {
  httplib::Request req;
  uint32_t id = 0;
  std::string why;
  if (!request_of_message(text, peer, site.port, req, id, why)) return refusal(id, why);
  // The events come on a stream of their own, which a reply cannot be.
  if (req.path == "/api/events") return refusal(id, "the events come from /api/events, not through the socket");
  httplib::Response res;
  answer_request(site, req, res);
  if (res.status == -1) res.status = 200;  // content set without a status: a 200, as the server sends it
  return reply_frame(id, res);
}

}  // namespace hostsim
