// The live host's request handling on any request: its routes, queries,
// headers and bodies, answered as the server answers them but without
// sockets. An input is a request as text: "METHOD PATH[?QUERY]", header
// lines, a blank line, the body. The page's Host, Origin and name are added
// where the input gives none, so that most inputs pass the checks on where
// they come from and reach the routes. An input that starts "WS " is a
// message of the page's socket instead, the rest its text, from the page.
// Every answer must be one the routes give on purpose: a status of theirs
// and, for a refusal, its reason; an exception that escapes (a 500 from the
// server) is a fault, and so is a socket's reply not in its form.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "hostsim/serve/routes.h"
#include "hostsim/serve/socket_message.h"
#include "tests/hostsim_serve/live_fixture.h"

namespace {

constexpr int kPort = 8765;

void parse_query(const std::string& query, httplib::Request& req) {
  size_t at = 0;
  while (at <= query.size()) {
    const size_t end = std::min(query.find('&', at), query.size());
    const std::string pair = query.substr(at, end - at);
    const size_t eq = pair.find('=');
    if (!pair.empty()) req.params.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
    at = end + 1;
  }
}

httplib::Request request_of(const std::string& text) {
  httplib::Request req;
  size_t at = text.find('\n');
  const std::string first = text.substr(0, at);
  const size_t space = first.find(' ');
  req.method = first.substr(0, space);
  const std::string target = space == std::string::npos ? "/" : first.substr(space + 1);
  const size_t mark = target.find('?');
  req.path = target.substr(0, mark);
  if (mark != std::string::npos) parse_query(target.substr(mark + 1), req);
  while (at != std::string::npos && at + 1 < text.size() && text[at + 1] != '\n') {
    const size_t end = text.find('\n', at + 1);
    const std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) req.headers.emplace(line.substr(0, colon), line.substr(colon + 1));
    at = end;
  }
  if (at != std::string::npos && at + 2 <= text.size()) req.body = text.substr(at + 2);
  const std::string here = "127.0.0.1:" + std::to_string(kPort);
  if (!req.has_header("Host")) req.headers.emplace("Host", here);
  if (!req.has_header("Origin") && req.method == "POST") req.headers.emplace("Origin", "http://" + here);
  if (!req.has_header("X-Client")) req.headers.emplace("X-Client", "fuzz");
  return req;
}

bool deliberate(int status) {
  switch (status) {
    case 200:
    case 400:
    case 403:
    case 404:
    case 405:
    case 409:
    case 411:
    case 413:
    case 422:
    case 431:
    case 503: return true;
    default: return false;
  }
}

// The JSON of an answer: the body, or in a step's reply with its pictures
// the part its first 32 bits (least significant byte first) give the length of.
std::string json_of(const httplib::Response& res) {
  if (res.get_header_value("Content-Type") != "application/octet-stream" || res.body.size() < 4) return res.body;
  const auto* b = reinterpret_cast<const uint8_t*>(res.body.data());
  const size_t length = size_t{b[0]} | size_t{b[1]} << 8 | size_t{b[2]} << 16 | size_t{b[3]} << 24;
  if (length > res.body.size() - 4) std::abort();
  return res.body.substr(4, length);
}

// A status and body of the routes' own: a deliberate status, and for a
// refusal a JSON object with its reason.
void check_answer(int status, const std::string& path, const httplib::Response& res) {
  // A report that cannot be written is a 500 with its reason; nothing else is.
  if (!deliberate(status) && !(status == 500 && path == "/api/report")) std::abort();
  if (status < 400) return;
  const auto body = nlohmann::json::parse(json_of(res), nullptr, false);
  if (!body.is_object() || !body.contains("error") || !body["error"].is_string() ||
      body["error"].get<std::string>().empty())
    std::abort();
}

uint32_t number_at(const std::string& frame, size_t at) {
  if (at + 4 > frame.size()) std::abort();
  uint32_t n = 0;
  for (size_t i = 0; i < 4; ++i) n |= uint32_t{static_cast<uint8_t>(frame[at + i])} << (8 * i);
  return n;
}

// A socket's message answered: the reply's id, status and type in their
// form, the body as a response of the routes would hold it.
void answer_socket_message(hostsim::Site& site, const std::string& text) {
  const std::string frame =
      hostsim::answer_message(site, text, hostsim::SocketPeer{"http://127.0.0.1:" + std::to_string(kPort)});
  const uint32_t status = number_at(frame, 4), type_length = number_at(frame, 8);
  if (12 + size_t{type_length} > frame.size()) std::abort();
  httplib::Response res;
  res.set_header("Content-Type", frame.substr(12, type_length));
  res.body = frame.substr(12 + type_length);
  const auto message = nlohmann::json::parse(text, nullptr, false);
  const std::string path = message.is_object() && message.contains("path") && message["path"].is_string()
                               ? message["path"].get<std::string>()
                               : "";
  check_answer(static_cast<int>(status), path, res);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Live live(kPort);
  if (live.run->status() != 0) std::abort();  // no host to ask: every input would say nothing
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.rfind("WS ", 0) == 0) {
    answer_socket_message(*live.site, text.substr(3));
    return 0;
  }
  const httplib::Request req = request_of(text);
  httplib::Response res;
  hostsim::answer_request(*live.site, req, res);
  if (res.status == -1) res.status = 200;  // content set without a status: the server sends 200
  check_answer(res.status, req.path, res);
  return 0;
}
