// The page's socket: who may open it, and each message answered by the
// routes as the same request by fetch is, refusals with their reasons.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hostsim/serve/socket_message.h"
#include "hostsim_serve/live_fixture.h"

namespace {

constexpr int kPagePort = 8765, kSocketPort = 8766;
const std::string kPage = "http://127.0.0.1:8765";

TEST(Socket, OpensOnlyForThePageAtItsOwnAddress) {
  struct Case {
    const char* host;
    const char* origin;
    bool opens;
  } cases[] = {
      {"127.0.0.1:8766", "http://127.0.0.1:8765", true},
      {"localhost:8766", "http://localhost:8765", true},
      {"127.0.0.1:8766", "", false},                             // no Origin: not a page
      {"127.0.0.1:8766", "http://127.0.0.1:9999", false},        // another local page
      {"127.0.0.1:8766", "null", false},                         // a sandboxed frame or a file
      {"evil.example:8766", "http://evil.example:8765", false},  // a name rebound to this machine
      {"127.0.0.1:8765", "http://127.0.0.1:8765", false},        // asks for the page's port, not the socket's
  };
  for (const Case& c : cases)
    EXPECT_EQ(hostsim::socket_refusal(c.host, c.origin, kPagePort, kSocketPort).empty(), c.opens)
        << c.host << " from " << c.origin;
}

// A reply taken apart: id, status, content type, body.
struct Reply {
  uint32_t id = 0, status = 0;
  std::string type, body;
};

Reply reply_of(const std::string& frame) {
  auto number = [&frame](size_t at) {
    uint32_t n = 0;
    for (size_t i = 0; i < 4; ++i) n |= uint32_t{static_cast<uint8_t>(frame.at(at + i))} << (8 * i);
    return n;
  };
  Reply r{number(0), number(4), {}, {}};
  const uint32_t type_length = number(8);
  r.type = frame.substr(12, type_length);
  r.body = frame.substr(12 + type_length);
  return r;
}

std::string error_of(const Reply& r) { return nlohmann::json::parse(r.body).value("error", std::string("(none)")); }

TEST(Socket, AMessageIsAnsweredAsTheSameRequestByFetch) {
  Live l(kPagePort);
  const hostsim::SocketPeer page{kPage};
  const Reply control = reply_of(
      hostsim::answer_message(*l.site, R"({"id":1,"method":"POST","path":"/api/control","client":"tab"})", page));
  EXPECT_EQ(control.status, 200u) << control.body;
  // A step with its pictures: the binary reply, its JSON first, as by fetch.
  const Reply step = reply_of(hostsim::answer_message(
      *l.site,
      R"({"id":7,"method":"POST","path":"/api/steps","params":{"pictures":"","scale":"2","width":"160","height":"100"},)"
      R"("client":"tab","body":"slide start 5"})",
      page));
  EXPECT_EQ(step.id, 7u);
  EXPECT_EQ(step.status, 200u);
  EXPECT_EQ(step.type, "application/octet-stream");
  ASSERT_GE(step.body.size(), 4u);
  const auto low = [&l] { return l.live->state()["panel"]["numbers"].value("low", -1); };
  EXPECT_EQ(low(), 5);
  // Another page has no control, and a foreign origin is refused as by fetch.
  EXPECT_EQ(
      reply_of(
          hostsim::answer_message(
              *l.site, R"({"id":2,"method":"POST","path":"/api/steps","client":"other","body":"slide start 5"})", page))
          .status,
      409u);
  EXPECT_EQ(
      reply_of(hostsim::answer_message(
                   *l.site, R"({"id":3,"method":"POST","path":"/api/steps","client":"tab","body":"slide start 5"})",
                   hostsim::SocketPeer{"http://127.0.0.1:9999"}))
          .status,
      403u);
  EXPECT_EQ(low(), 5) << "a refused step ran";
}

TEST(Socket, AMessageThatIsNoRequestIsRefusedWithItsReason) {
  Live l(kPagePort);
  const hostsim::SocketPeer page{kPage};
  struct Case {
    std::string message;
    uint32_t status;
    const char* reason;  // a part of the error
  } cases[] = {
      {"not json", 400, "JSON object"},
      {"[1,2]", 400, "JSON object"},
      {R"({"method":"GET","path":"/api/state"})", 400, "id"},
      {R"({"id":-1,"method":"GET","path":"/api/state"})", 400, "id"},
      {R"({"id":4294967296,"method":"GET","path":"/api/state"})", 400, "id"},
      {R"({"id":1,"method":5,"path":"/api/state"})", 400, "method"},
      {R"({"id":1,"method":"GET"})", 400, "path"},
      {R"({"id":1,"method":"POST","path":"/api/steps","body":3})", 400, "body"},
      {R"({"id":1,"method":"GET","path":"/api/pixel","params":{"x":1}})", 400, "param x"},
      {R"({"id":1,"method":"GET","path":"/api/pixel","params":["x"]})", 400, "params"},
      {R"({"id":1,"method":"GET","path":"/api/events"})", 400, "events"},
      {R"({"id":1,"method":"GET","path":"/api/pixel","params":{"x":"abc"}})", 400, "x is not a whole number"},
      {R"({"id":1,"method":"GET","path":"/nowhere"})", 404, "no such page"},
      {R"({"id":9,"method":"POST","path":"/api/steps","body":")" + std::string(70 * 1024, 'x') + "\"}", 400, "64 KiB"},
  };
  for (const Case& c : cases) {
    const Reply r = reply_of(hostsim::answer_message(*l.site, c.message, page));
    EXPECT_EQ(r.status, c.status) << c.message.substr(0, 80);
    EXPECT_NE(error_of(r).find(c.reason), std::string::npos) << c.message.substr(0, 80) << ": " << error_of(r);
  }
}

}  // namespace
