#include "hostsim/serve/http_server.h"

#include <httplib.h>
#include <signal.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "hostsim/engine/host_run.h"
#include "hostsim/serve/live_host.h"
#include "hostsim/serve/live_reporter.h"
#include "hostsim/serve/step_reply.h"
#include "hostsim/serve/web_assets.h"

namespace fs = std::filesystem;

namespace hostsim {

namespace {

using Json = nlohmann::ordered_json;

// Requests are small: steps, answers, a client id.
constexpr size_t kLargestRequest = 64 * 1024;

void send_json(httplib::Response& res, const Json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& why) {
  send_json(res, Json{{"error", why}}, status);
}

// RGBA bytes row after row, the size in two headers: the page draws them as they are.
void send_pixels(httplib::Response& res, const Image& rgba) {
  std::string bytes(reinterpret_cast<const char*>(rgba.pixels.data()), rgba.pixels.size() * 4);
  res.set_header("X-Width", std::to_string(rgba.width));
  res.set_header("X-Height", std::to_string(rgba.height));
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::move(bytes), "application/octet-stream");
}

const char* type_of(const std::string& file) {
  const std::string ext = fs::path(file).extension().string();
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".tif" || ext == ".tiff") return "image/tiff";
  return "application/octet-stream";
}

// The page asks with its own address; a page from anywhere else, or a name
// that only points here (a rebinding attack), is refused. A request that
// changes the host must also carry the page's Origin, which browsers send
// with every POST and which no other page can forge: without it, a form or
// a tool posting from elsewhere could act.
bool from_here(const httplib::Request& req, int port) {
  const std::string host = req.get_header_value("Host");
  const std::string here = std::to_string(port);
  if (host != "127.0.0.1:" + here && host != "localhost:" + here) return false;
  if (req.has_header("Origin")) {
    const std::string origin = req.get_header_value("Origin");
    if (origin != "http://127.0.0.1:" + here && origin != "http://localhost:" + here) return false;
  } else if (req.method == "POST") {
    return false;
  }
  return true;
}

// A whole number of the query, or fallback when it is not given.
int32_t query_int(const httplib::Request& req, const char* name, int32_t fallback) {
  return req.has_param(name) ? std::atoi(req.get_param_value(name).c_str()) : fallback;
}

// What every handler works on.
struct Site {
  LiveHost& live;
  const ServeConfig& config;
  const ImageStore& images;
};

using Handler = void (*)(Site&, const httplib::Request&, httplib::Response&);

// The page acts only while it has control; false, with the refusal sent, when not.
bool acting(Site& site, const httplib::Request& req, httplib::Response& res) {
  if (site.live.may_act(req.get_header_value("X-Client"))) return true;
  refuse(res, 409, "another page has control of the host: take it over to act");
  return false;
}

void get_asset(Site&, const httplib::Request& req, httplib::Response& res) {
  const WebAsset* a = find_web_asset(req.path);
  if (a == nullptr) return refuse(res, 404, "no such page");
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::string(a->bytes), std::string(a->content_type).c_str());
}

void get_state(Site& site, const httplib::Request&, httplib::Response& res) { send_json(res, site.live.state()); }

void get_panel(Site& site, const httplib::Request& req, httplib::Response& res) {
  const int32_t scale = query_int(req, "scale", 3);
  if (scale < 1 || scale > 8) return refuse(res, 400, "scale is 1 to 8");
  send_pixels(res, site.live.panel_picture(scale));
}

void get_view(Site& site, const httplib::Request&, httplib::Response& res) {
  send_pixels(res, site.live.view_picture());
}

// The same view for the page's own drawing: a grey view as one byte a
// pixel, at the size the page shows it (?width=W&height=H), as a viewer draws it.
void get_view_bytes(Site& site, const httplib::Request& req, httplib::Response& res) {
  ViewBytes view = site.live.view_bytes(query_int(req, "width", 0), query_int(req, "height", 0));
  res.set_header("X-Width", std::to_string(view.width));
  res.set_header("X-Height", std::to_string(view.height));
  res.set_header("X-Channels", std::to_string(view.channels));
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::move(view.bytes), "application/octet-stream");
}

void get_image(Site& site, const httplib::Request& req, httplib::Response& res) {
  const auto picture =
      site.live.image_content(static_cast<size_t>(query_int(req, "layer", 0)), query_int(req, "number", 0));
  if (!picture) return refuse(res, 404, "no such image");
  send_pixels(res, *picture);
}

void get_saved(Site& site, const httplib::Request& req, httplib::Response& res) {
  const std::string digits = req.matches[1].str();
  size_t index = 0;
  const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (failed != std::errc() || end != digits.data() + digits.size()) return refuse(res, 404, "no such saved file");
  const auto file = site.live.saved_file(index);
  if (!file) return refuse(res, 404, "no such saved file");
  // ?thumbnail: a small picture of it for the page's list, as a data: URI,
  // so that a list of many 4K files costs the page little.
  if (req.has_param("thumbnail")) {
    Problem problem;
    const auto picture = site.images.read(*file, ChannelOrder::rgba(), {}, nullptr, problem);
    if (!picture) return refuse(res, 404, problem.text());
    return send_json(res, Json{{"uri", site.images.thumbnail(*picture, ChannelOrder::rgba(), 240)}});
  }
  std::ifstream in(*file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (!in && !in.eof()) return refuse(res, 500, "cannot read " + *file);
  res.set_content(std::move(bytes), type_of(*file));
}

void get_history(Site& site, const httplib::Request&, httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  res.set_content(site.live.record_history(3000), "application/json");
}

// The events from now on; the page takes the state it starts from first.
void get_events(Site& site, const httplib::Request&, httplib::Response& res) {
  auto cursor = std::make_shared<uint64_t>(site.live.last_event());
  res.set_header("Cache-Control", "no-store");
  LiveHost& live = site.live;
  res.set_chunked_content_provider("text/event-stream", [&live, cursor](size_t, httplib::DataSink& sink) {
    const auto events = live.events_after(*cursor, std::chrono::milliseconds(10000));
    if (live.events_ended()) return false;
    if (events.empty()) return sink.write(": still here\n\n", 14);
    for (const auto& [seq, text] : events) {
      if (!sink.write(text.data(), text.size())) return false;
      *cursor = seq;
    }
    return true;
  });
}

// The state after the steps comes with the reply; with ?pictures&scale=S&
// width=W&height=H the panel and the view come too, so that a step is one
// request from the page to its picture on screen.
void post_steps(Site& site, const httplib::Request& req, httplib::Response& res) {
  if (!acting(site, req, res)) return;
  const LiveHost::Outcome outcome = site.live.run_steps(req.body);
  const int status = outcome.refused ? 409 : outcome.error.empty() ? 200 : 422;
  Json body{{"error", outcome.error}, {"question", outcome.question}, {"plugin_ms", outcome.plugin_ms}};
  if (!req.has_param("pictures")) {
    body["state"] = site.live.state();
    return send_json(res, body, status);
  }
  const int32_t scale = query_int(req, "scale", 3);
  if (scale < 1 || scale > 8) return refuse(res, 400, "scale is 1 to 8");
  LiveHost::Snapshot shot = site.live.snapshot(scale, query_int(req, "width", 0), query_int(req, "height", 0));
  body["state"] = std::move(shot.state);
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(step_reply(body, shot.panel, shot.view), "application/octet-stream");
}

// Why an answer's fields are not what the plug-in's question takes, or empty:
// choice and number are 32-bit integers, file a text, cancel true or false.
std::string answer_problem(const Json& given) {
  for (const char* name : {"choice", "number"}) {
    const auto it = given.find(name);
    if (it == given.end()) continue;
    if (!it->is_number_integer() || *it < INT32_MIN || *it > INT32_MAX)
      return std::string("the answer's ") + name + " is not a 32-bit whole number";
  }
  if (given.contains("file") && !given["file"].is_string()) return "the answer's file is not a text";
  if (given.contains("cancel") && !given["cancel"].is_boolean()) return "the answer's cancel is not true or false";
  return {};
}

void post_answer(Site& site, const httplib::Request& req, httplib::Response& res) {
  if (!acting(site, req, res)) return;
  const Json given = Json::parse(req.body, nullptr, false);
  if (!given.is_object()) return refuse(res, 400, "an answer is a JSON object");
  if (const std::string wrong = answer_problem(given); !wrong.empty()) return refuse(res, 400, wrong);
  LiveAnswer answer;
  answer.choice = given.value("choice", 0);
  answer.number = given.value("number", 0);
  answer.file = given.value("file", std::string());
  answer.cancelled = given.value("cancel", false);
  if (!site.live.answer(answer)) return refuse(res, 409, "no question waits for an answer");
  send_json(res, Json{{"error", ""}});
}

void post_report(Site& site, const httplib::Request& req, httplib::Response& res) {
  if (!acting(site, req, res)) return;
  if (const Problem problem = site.live.write_report()) return refuse(res, 500, problem.text());
  send_json(res, Json{{"error", ""}, {"report", "/report.html"}});
}

// The one file of --out the page opens by name: the report it asked for.
void get_report(Site& site, const httplib::Request&, httplib::Response& res) {
  std::ifstream in(fs::path(site.config.run.out) / "report.html", std::ios::binary);
  if (!in) return refuse(res, 404, "no report yet: press Report");
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::string((std::istreambuf_iterator<char>(in)), {}), "text/html");
}

void post_control(Site& site, const httplib::Request& req, httplib::Response& res) {
  if (req.get_header_value("X-Client").empty())
    return refuse(res, 400, "control is taken by a page: name it in X-Client");
  site.live.take_control(req.get_header_value("X-Client"));
  send_json(res, Json{{"error", ""}});
}

// A page that goes away says so with a beacon, which carries no headers of
// its own: the page's name comes as the body.
void post_release(Site& site, const httplib::Request& req, httplib::Response& res) {
  site.live.release_control(req.body);
  send_json(res, Json{{"error", ""}});
}

struct Route {
  bool post;
  const char* pattern;
  Handler handler;
};

const Route kRoutes[] = {
    {false, "/", get_asset},
    {false, "/app.js", get_asset},
    {false, "/app.css", get_asset},
    {false, "/api/state", get_state},
    {false, "/api/panel.rgba", get_panel},
    {false, "/api/view.rgba", get_view},
    {false, "/api/view.bytes", get_view_bytes},
    {false, "/api/image.rgba", get_image},
    {false, R"(/api/saved/(\d+))", get_saved},
    {false, "/api/events", get_events},
    {false, "/api/history", get_history},
    {true, "/api/steps", post_steps},
    {true, "/api/answer", post_answer},
    {true, "/api/report", post_report},
    {false, "/report.html", get_report},
    {true, "/api/control", post_control},
    {true, "/api/release", post_release},
};

// The server's settings: its threads, the largest request, the checks
// before any route.
void configure(httplib::Server& server, const int& port) {
  server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  server.set_payload_max_length(kLargestRequest);
  // Headers and body go out as separate writes: without this, Nagle's
  // algorithm holds the second until the browser's delayed ACK, 40 ms later.
  server.set_tcp_nodelay(true);
  // No other page may frame this one and have its clicks act here.
  server.set_default_headers({{"X-Frame-Options", "DENY"}, {"Content-Security-Policy", "frame-ancestors 'none'"}});
  server.set_pre_routing_handler([&port](const httplib::Request& req, httplib::Response& res) {
    if (from_here(req, port)) return httplib::Server::HandlerResponse::Unhandled;
    refuse(res, 403, "this host answers only its own page, at http://127.0.0.1:" + std::to_string(port) + "/");
    return httplib::Server::HandlerResponse::Handled;
  });
}

void add_routes(httplib::Server& server, Site& site) {
  for (const Route& r : kRoutes) {
    auto handler = [&site, h = r.handler](const httplib::Request& req, httplib::Response& res) { h(site, req, res); };
    if (r.post) server.Post(r.pattern, handler);
    else server.Get(r.pattern, handler);
  }
}

}  // namespace

int serve(const ServeConfig& config, const ImageStore& images, const SettingsFormat& settings) {
  RunConfig run_config = config.run;
  run_config.report = true;  // the page's Report button wants the frames
  LiveReporter reporter;
  // Until the run has its settings file (it may wait for another run's),
  // SIGINT and SIGTERM end the program as they do any; nothing is written yet.
  HostRun run(run_config, images, settings, "live", reporter);
  if (run.status() != kExitSuccess) return run.status();
  // From here SIGINT and SIGTERM end the server, the settings stored: a
  // thread of its own waits for them, blocked in every thread started after.
  sigset_t endings;
  sigemptyset(&endings);
  sigaddset(&endings, SIGINT);
  sigaddset(&endings, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &endings, nullptr);
  LiveHost live(run, reporter, config.run.out);
  // The panel open on the project's first image, as a user starts.
  if (const auto opened = live.run_steps("open\nparameters 0\nevent opened\n"); !opened.error.empty())
    reporter.tell(Reporter::Level::kStop, {"", opened.error});

  httplib::Server server;
  int port = 0;
  configure(server, port);
  Site site{live, config, images};
  add_routes(server, site);

  port = config.port == 0 ? server.bind_to_any_port("127.0.0.1")
                          : (server.bind_to_port("127.0.0.1", config.port) ? config.port : -1);
  if (port <= 0) {
    reporter.tell(Reporter::Level::kStop, {"", "cannot listen on 127.0.0.1:" + std::to_string(config.port)});
    live.stop();
    run.finish();
    return kExitUsage;
  }
  std::printf("http://127.0.0.1:%d/\n", port);
  std::fflush(stdout);
  reporter.tell(Reporter::Level::kInfo,
                {"", "the live host is at http://127.0.0.1:" + std::to_string(port) + "/ (Ctrl-C ends it)"});
  std::thread ender([&] {
    int signal_number = 0;
    sigwait(&endings, &signal_number);
    live.end_events();
    server.stop();
  });
  server.listen_after_bind();
  pthread_kill(ender.native_handle(), SIGTERM);
  ender.join();
  // The panel closed as the host closes it when it ends: the plug-in stores
  // its settings then, and the file keeps what the user set.
  if (run.host().lifecycle() == Lifecycle::kPanelOpen) live.run_steps("event close-a\nevent closed\n");
  live.stop();
  return run.finish();
}

}  // namespace hostsim
