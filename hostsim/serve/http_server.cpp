#include "hostsim/serve/http_server.h"

#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "hostsim/engine/host_run.h"
#include "hostsim/serve/live_host.h"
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

// A step's reply with its pictures, as the page reads it: the JSON's length
// and the JSON; the panel's width and height and its RGBA bytes; the view's
// width, height and channels (1 or 4) and its bytes. Numbers are 32-bit,
// least significant byte first.
std::string steps_reply(const Json& body, const LiveHost::Snapshot& shot) {
  const std::string json = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string out;
  auto number = [&out](size_t n) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  };
  number(json.size());
  out += json;
  number(static_cast<size_t>(shot.panel.width));
  number(static_cast<size_t>(shot.panel.height));
  out.append(reinterpret_cast<const char*>(shot.panel.pixels.data()), shot.panel.pixels.size() * 4);
  number(static_cast<size_t>(shot.view_width));
  number(static_cast<size_t>(shot.view_height));
  number(static_cast<size_t>(shot.view_channels));
  out += shot.view;
  return out;
}

const char* type_of(const std::string& file) {
  const std::string ext = fs::path(file).extension().string();
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".tif" || ext == ".tiff") return "image/tiff";
  return "application/octet-stream";
}

// The page asks with its own address; a page from anywhere else, or a name
// that only points here (a rebinding attack), is refused.
bool from_here(const httplib::Request& req, int port) {
  const std::string host = req.get_header_value("Host");
  const std::string here = std::to_string(port);
  if (host != "127.0.0.1:" + here && host != "localhost:" + here) return false;
  if (req.has_header("Origin")) {
    const std::string origin = req.get_header_value("Origin");
    if (origin != "http://127.0.0.1:" + here && origin != "http://localhost:" + here) return false;
  }
  return true;
}

}  // namespace

int serve(const ServeConfig& config, const ImageFormats& images, const SettingsFormat& settings) {
  // SIGINT and SIGTERM end the server; a thread of its own waits for them.
  sigset_t endings;
  sigemptyset(&endings);
  sigaddset(&endings, SIGINT);
  sigaddset(&endings, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &endings, nullptr);

  RunConfig run_config = config.run;
  run_config.report = true;  // the page's Report button wants the frames
  HostRun run(run_config, images, settings, "live");
  if (run.status() != kExitSuccess) return run.status();
  LiveHost live(run, config.run.out);
  // The panel open on the project's first image, as a user starts.
  if (const auto opened = live.run_steps("open\nparameters 0\nevent opened\n"); !opened.error.empty())
    std::fprintf(stderr, "hostsim: %s\n", opened.error.c_str());

  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  server.set_payload_max_length(kLargestRequest);
  // Headers and body go out as separate writes: without this, Nagle's
  // algorithm holds the second until the browser's delayed ACK, 40 ms later.
  server.set_tcp_nodelay(true);
  int port = 0;
  server.set_pre_routing_handler([&port](const httplib::Request& req, httplib::Response& res) {
    if (from_here(req, port)) return httplib::Server::HandlerResponse::Unhandled;
    refuse(res, 403, "this host answers only its own page, at http://127.0.0.1:" + std::to_string(port) + "/");
    return httplib::Server::HandlerResponse::Handled;
  });

  auto asset = [](const httplib::Request& req, httplib::Response& res) {
    const WebAsset* a = find_web_asset(req.path);
    if (a == nullptr) return refuse(res, 404, "no such page");
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::string(a->bytes), std::string(a->content_type).c_str());
  };
  server.Get("/", asset);
  server.Get("/app.js", asset);
  server.Get("/app.css", asset);

  server.Get("/api/state", [&](const httplib::Request&, httplib::Response& res) { send_json(res, live.state()); });
  server.Get("/api/panel.rgba", [&](const httplib::Request& req, httplib::Response& res) {
    const int scale = req.has_param("scale") ? std::atoi(req.get_param_value("scale").c_str()) : 3;
    if (scale < 1 || scale > 8) return refuse(res, 400, "scale is 1 to 8");
    send_pixels(res, live.panel_picture(scale));
  });
  server.Get("/api/view.rgba",
             [&](const httplib::Request&, httplib::Response& res) { send_pixels(res, live.view_picture()); });
  // The same view for the page's own drawing: a grey view as one byte a
  // pixel, at the size the page shows it (?width=W&height=H), as a viewer draws it.
  server.Get("/api/view.bytes", [&](const httplib::Request& req, httplib::Response& res) {
    int32_t width = 0, height = 0;
    int channels = 4;
    const int32_t fit_width = req.has_param("width") ? std::atoi(req.get_param_value("width").c_str()) : 0;
    const int32_t fit_height = req.has_param("height") ? std::atoi(req.get_param_value("height").c_str()) : 0;
    std::string bytes = live.view_bytes(fit_width, fit_height, width, height, channels);
    res.set_header("X-Width", std::to_string(width));
    res.set_header("X-Height", std::to_string(height));
    res.set_header("X-Channels", std::to_string(channels));
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::move(bytes), "application/octet-stream");
  });
  server.Get("/api/image.rgba", [&](const httplib::Request& req, httplib::Response& res) {
    const auto picture = live.image_content(static_cast<size_t>(std::atoi(req.get_param_value("layer").c_str())),
                                            std::atoi(req.get_param_value("number").c_str()));
    if (!picture) return refuse(res, 404, "no such image");
    send_pixels(res, *picture);
  });
  server.Get(R"(/api/saved/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    const auto file = live.saved_file(static_cast<size_t>(std::stoul(req.matches[1].str())));
    if (!file) return refuse(res, 404, "no such saved file");
    std::ifstream in(*file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (!in && !in.eof()) return refuse(res, 500, "cannot read " + *file);
    res.set_content(std::move(bytes), type_of(*file));
  });
  server.Get("/api/events", [&](const httplib::Request&, httplib::Response& res) {
    // The events from now on; the page takes the state it starts from first.
    auto cursor = std::make_shared<uint64_t>(live.last_event());
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider("text/event-stream", [&live, cursor](size_t, httplib::DataSink& sink) {
      const auto events = live.events_after(*cursor, std::chrono::milliseconds(10000));
      if (events.empty()) return sink.write(": still here\n\n", 14);
      for (const auto& [seq, text] : events) {
        if (!sink.write(text.data(), text.size())) return false;
        *cursor = seq;
      }
      return true;
    });
  });

  auto acting = [&](const httplib::Request& req, httplib::Response& res) {
    if (live.may_act(req.get_header_value("X-Client"))) return true;
    refuse(res, 409, "another page has control of the host: take it over to act");
    return false;
  };
  server.Post("/api/steps", [&](const httplib::Request& req, httplib::Response& res) {
    if (!acting(req, res)) return;
    const LiveHost::Outcome outcome = live.run_steps(req.body);
    const int status = outcome.error.empty() ? 200 : 422;
    // The state after the steps comes with the reply: one request less between a step and its picture.
    Json body{{"error", outcome.error}, {"question", outcome.question}, {"plugin_ms", outcome.plugin_ms}};
    if (!req.has_param("pictures")) {
      body["state"] = live.state();
      return send_json(res, body, status);
    }
    // ?pictures&scale=S&width=W&height=H: the panel and the view come too, so
    // that a step is one request from the page to its picture on screen.
    const int scale = req.has_param("scale") ? std::atoi(req.get_param_value("scale").c_str()) : 3;
    if (scale < 1 || scale > 8) return refuse(res, 400, "scale is 1 to 8");
    const int32_t fit_width = req.has_param("width") ? std::atoi(req.get_param_value("width").c_str()) : 0;
    const int32_t fit_height = req.has_param("height") ? std::atoi(req.get_param_value("height").c_str()) : 0;
    LiveHost::Snapshot shot = live.snapshot(scale, fit_width, fit_height);
    body["state"] = std::move(shot.state);
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(steps_reply(body, shot), "application/octet-stream");
  });
  server.Post("/api/answer", [&](const httplib::Request& req, httplib::Response& res) {
    if (!acting(req, res)) return;
    const Json given = Json::parse(req.body, nullptr, false);
    if (!given.is_object()) return refuse(res, 400, "an answer is a JSON object");
    LiveAnswer answer;
    answer.choice = given.value("choice", 0);
    answer.number = given.value("number", 0);
    answer.file = given.value("file", std::string());
    answer.cancelled = given.value("cancel", false);
    if (!live.answer(answer)) return refuse(res, 409, "no question waits for an answer");
    send_json(res, Json{{"error", ""}});
  });
  server.Post("/api/report", [&](const httplib::Request& req, httplib::Response& res) {
    if (!acting(req, res)) return;
    const std::string error = live.write_report();
    if (!error.empty()) return refuse(res, 500, error);
    send_json(res, Json{{"error", ""}, {"report", "/report.html"}});
  });
  // The one file of --out the page opens by name: the report it asked for.
  server.Get("/report.html", [&](const httplib::Request&, httplib::Response& res) {
    std::ifstream in(fs::path(config.run.out) / "report.html", std::ios::binary);
    if (!in) return refuse(res, 404, "no report yet: press Report");
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::string((std::istreambuf_iterator<char>(in)), {}), "text/html");
  });
  server.Post("/api/control", [&](const httplib::Request& req, httplib::Response& res) {
    live.take_control(req.get_header_value("X-Client"));
    send_json(res, Json{{"error", ""}});
  });

  port = config.port == 0 ? server.bind_to_any_port("127.0.0.1")
                          : (server.bind_to_port("127.0.0.1", config.port) ? config.port : -1);
  if (port <= 0) {
    std::fprintf(stderr, "hostsim: cannot listen on 127.0.0.1:%d\n", config.port);
    live.stop();
    run.finish();
    return kExitUsage;
  }
  std::printf("http://127.0.0.1:%d/\n", port);
  std::fflush(stdout);
  std::fprintf(stderr, "hostsim: the live host is at http://127.0.0.1:%d/ (Ctrl-C ends it)\n", port);
  std::thread ender([&] {
    int signal_number = 0;
    sigwait(&endings, &signal_number);
    server.stop();
  });
  server.listen_after_bind();
  pthread_kill(ender.native_handle(), SIGTERM);
  ender.join();
  live.stop();
  return run.finish();
}

}  // namespace hostsim
