#include "hostsim/serve/routes.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "hostsim/serve/page_words.h"
#include "hostsim/serve/step_reply.h"
#include "hostsim/serve/web_assets.h"

namespace fs = std::filesystem;

namespace hostsim {

namespace {

using Json = nlohmann::ordered_json;

// Requests are small: steps, answers, a client id; and a request's head a
// few lines (the server refuses longer heads before they are read, this
// holds for any other way in).
constexpr size_t kLargestRequest = 64 * 1024;
constexpr size_t kMostHeaderLines = 100;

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

// Why the request is not the page's, or empty. The page asks with its own
// address; a page from anywhere else, or a name that only points here (a
// rebinding attack), is refused. A request that changes the host must also
// carry the page's Origin, which browsers send with every POST and which no
// other page can forge: without it, a form or a tool posting from elsewhere
// could act.
std::string not_from_here(const httplib::Request& req, int port) {
  const std::string here = std::to_string(port);
  const std::string host = req.get_header_value("Host");
  const bool ours = host == "127.0.0.1:" + here || host == "localhost:" + here;
  const std::string origin = req.get_header_value("Origin");
  const bool page = origin == "http://127.0.0.1:" + here || origin == "http://localhost:" + here;
  if (!ours || (req.has_header("Origin") && !page) || (req.method == "POST" && !req.has_header("Origin")))
    return "this host answers only its own page, at http://127.0.0.1:" + here + "/";
  return {};
}

// Why the request's size is refused, or empty. The page sends its bodies
// with their length; a chunked body is refused before it is read, since the
// server's limit holds for each chunk, not for the whole.
std::pair<int, std::string> too_large(const httplib::Request& req) {
  // The server adds the peer's address to the headers it read.
  const size_t added = req.headers.count("REMOTE_ADDR") + req.headers.count("REMOTE_PORT") +
                       req.headers.count("LOCAL_ADDR") + req.headers.count("LOCAL_PORT");
  if (req.headers.size() - added > kMostHeaderLines) return {431, "a request has at most 100 header lines"};
  if (req.has_header("Transfer-Encoding")) return {411, "a request's body comes with its length, not in chunks"};
  if (req.body.size() > kLargestRequest) return {413, "a request's body is at most 64 KiB"};
  return {0, {}};
}

// A whole number of the query, fallback when it is not given, nothing when
// it is not a 32-bit whole number.
std::optional<int32_t> query_number(const httplib::Request& req, const char* name, int32_t fallback) {
  if (!req.has_param(name)) return fallback;
  const std::string text = req.get_param_value(name);
  int32_t n = 0;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (failed != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// The numbers a route reads from its query, each checked; false, with the
// refusal sent, when one is not a whole number.
bool read_numbers(const httplib::Request& req, httplib::Response& res,
                  std::initializer_list<std::pair<const char*, int32_t*>> wanted) {
  for (const auto& [name, to] : wanted) {
    const auto n = query_number(req, name, *to);
    if (!n) {
      refuse(res, 400, std::string(name) + " is not a whole number");
      return false;
    }
    *to = *n;
  }
  return true;
}

// ?scale=S&outlines&since=ID: the panel as the page draws it, and the
// picture it holds; false, refused, when wrong.
bool panel_request(const httplib::Request& req, httplib::Response& res, PanelRequest& panel) {
  panel.outlines = req.has_param("outlines");
  if (!read_numbers(req, res, {{"scale", &panel.scale}, {"since", &panel.since}})) return false;
  if (panel.scale >= 1 && panel.scale <= 8) return true;
  refuse(res, 400, "scale is 1 to 8");
  return false;
}

// A number of the query with a point in it, fallback when it is not given,
// nothing when it is no number within low and high.
std::optional<double> query_decimal(const httplib::Request& req, const char* name, double fallback, double low,
                                    double high) {
  if (!req.has_param(name)) return fallback;
  const std::string text = req.get_param_value(name);
  double v = 0;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (failed != std::errc() || end != text.data() + text.size() || !(v >= low && v <= high)) return std::nullopt;
  return v;
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// &display=&view=&input= names of the config's (each its default when not
// given), &exposure= stops and &gamma=: what the source is shown through.
bool colour_request(const httplib::Request& req, httplib::Response& res, const ColourDisplays& config,
                    ColourChoice& c) {
  c.display = req.has_param("display") ? req.get_param_value("display") : "";
  c.view = req.has_param("view") ? req.get_param_value("view") : "";
  c.input = req.has_param("input") ? req.get_param_value("input") : "";
  const std::string display = c.display.empty() ? config.default_display : c.display;
  const auto d = std::find_if(config.displays.begin(), config.displays.end(),
                              [&](const auto& named) { return named.first == display; });
  // Only names given are checked: without a config (its module not loaded),
  // the source is still shown as the host holds it.
  const bool known = (c.display.empty() || d != config.displays.end()) &&
                     (c.view.empty() || (d != config.displays.end() && listed(d->second, c.view))) &&
                     (c.input.empty() || listed(config.spaces, c.input));
  if (!known) {
    refuse(res, 400, "display, view and input name a display, one of its views and a colour space of the config");
    return false;
  }
  const auto exposure = query_decimal(req, "exposure", 0, -20, 20), gamma = query_decimal(req, "gamma", 1, 0.05, 20);
  if (!exposure || !gamma) {
    refuse(res, 400, "exposure is -20 to 20 stops, gamma 0.05 to 20");
    return false;
  }
  c.exposure = *exposure;
  c.gamma = *gamma;
  return true;
}

// ?x=&y=&w=&h= the region shown, &width=&height= the size to fit it in,
// &mode= the view mode whose one picture is wanted (grey when not given),
// &channel= what of the source it shows (its colour when not given), and
// for the source what it is shown through (colour_request).
bool view_request(const httplib::Request& req, httplib::Response& res, LiveHost& live, ViewRequest& view) {
  if (req.has_param("mode")) {
    const auto mode = view_mode_named(req.get_param_value("mode"));
    const ViewModeWords* words = mode ? &view_mode_words(*mode) : nullptr;
    if (words == nullptr || std::popcount(words->pictures) != 1) {
      refuse(res, 400, "mode names a view drawn from one picture: grey, source, against or difference");
      return false;
    }
    view.shows = *mode;
  }
  if (req.has_param("channel")) {
    const auto channel = source_channel_named(req.get_param_value("channel"));
    if (!channel) {
      std::string names;
      for (const SourceChannelWords& c : source_channels()) names += std::string(names.empty() ? "" : ", ") + c.name;
      refuse(res, 400, "channel names none the source has: " + names);
      return false;
    }
    view.channel = *channel;
  }
  if (view.shows == ViewMode::kSource && !colour_request(req, res, live.colour_displays(), view.colour)) return false;
  Region& r = view.region;
  return read_numbers(req, res,
                      {{"x", &r.x},
                       {"y", &r.y},
                       {"w", &r.width},
                       {"h", &r.height},
                       {"width", &view.fit_width},
                       {"height", &view.fit_height}});
}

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

// The host's words for the page, an ES module made from its tables.
void get_words(Site&, const httplib::Request&, httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  res.set_content(page_words_module(), "text/javascript");
}

void get_state(Site& site, const httplib::Request&, httplib::Response& res) { send_json(res, site.live.state()); }

void get_panel(Site& site, const httplib::Request& req, httplib::Response& res) {
  PanelRequest panel;
  if (panel_request(req, res, panel)) send_pixels(res, site.live.panel_picture(panel));
}

void get_view(Site& site, const httplib::Request&, httplib::Response& res) {
  send_pixels(res, site.live.view_picture());
}

void send_view_bytes(httplib::Response& res, ViewBytes view) {
  res.set_header("X-Width", std::to_string(view.width));
  res.set_header("X-Height", std::to_string(view.height));
  res.set_header("X-Channels", std::to_string(view.channels));
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::move(view.bytes), "application/octet-stream");
}

// The view for the page's own drawing: a grey view as one byte a pixel, of
// the region it shows, at the size it shows it, as a viewer draws it.
void get_view_bytes(Site& site, const httplib::Request& req, httplib::Response& res) {
  ViewRequest view;
  if (view_request(req, res, site.live, view)) send_view_bytes(res, site.live.view_bytes(view));
}

// The readout under the page's cursor.
void get_pixel(Site& site, const httplib::Request& req, httplib::Response& res) {
  int32_t x = -1, y = -1;
  if (!read_numbers(req, res, {{"x", &x}, {"y", &y}})) return;
  // Outside the image: null, an answer like any other for a cursor off the image.
  send_json(res, site.live.pixel_at(x, y));
}

void get_image(Site& site, const httplib::Request& req, httplib::Response& res) {
  int32_t layer = 0, number = 0;
  if (!read_numbers(req, res, {{"layer", &layer}, {"number", &number}})) return;
  const auto picture = layer < 0 ? std::nullopt : site.live.image_content(static_cast<size_t>(layer), number);
  if (!picture) return refuse(res, 404, "no such image");
  send_pixels(res, *picture);
}

constexpr std::string_view kSavedPrefix = "/api/saved/";

void get_saved(Site& site, const httplib::Request& req, httplib::Response& res) {
  const std::string_view digits = std::string_view(req.path).substr(kSavedPrefix.size());
  size_t index = 0;
  const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (digits.empty() || failed != std::errc() || end != digits.data() + digits.size())
    return refuse(res, 404, "no such saved file");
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

// What the source view may be shown through: the config's displays with
// their views, its colour spaces and defaults, and why $OCIO's is not used.
void get_colour(Site& site, const httplib::Request&, httplib::Response& res) {
  const ColourDisplays& c = site.live.colour_displays();
  Json displays = Json::array();
  for (const auto& [name, views] : c.displays) displays.push_back({{"name", name}, {"views", views}});
  Json j{{"config", c.config},
         {"displays", displays},
         {"spaces", c.spaces},
         {"default_display", c.default_display},
         {"default_view", c.default_view}};
  if (c.problem) j["problem"] = c.problem.text();
  send_json(res, j);
}

// Where the page's socket is: the page sends its steps through it when it
// can, and by fetch when it cannot.
void get_socket(Site& site, const httplib::Request&, httplib::Response& res) {
  send_json(res, Json{{"port", site.socket_port}});
}

void get_history(Site& site, const httplib::Request&, httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  res.set_content(site.live.record_history(3000), "application/json");
}

// The events from now on; the page takes the state it starts from first.
// A stream counts against the streams allowed from its start to its end.
void get_events(Site& site, const httplib::Request&, httplib::Response& res) {
  if (site.streams.fetch_add(1) >= kMostEventStreams) {
    site.streams.fetch_sub(1);
    res.set_header("Retry-After", "5");
    return refuse(res, 503, "too many event streams open: the page's tabs share one a browser");
  }
  auto cursor = std::make_shared<uint64_t>(site.live.last_event());
  res.set_header("Cache-Control", "no-store");
  LiveHost& live = site.live;
  std::atomic<int>& streams = site.streams;
  res.set_chunked_content_provider(
      "text/event-stream",
      [&live, cursor, quiet = std::make_shared<int>(0)](size_t, httplib::DataSink& sink) {
        // Awake every tenth of a second to see whether the page has gone,
        // so that a closed stream gives its slot back at once; a line that
        // says the host is still here after ten seconds without events.
        const auto events = live.events_after(*cursor, std::chrono::milliseconds(100));
        if (live.events_ended() || !sink.is_writable()) return false;
        if (events.empty()) return ++*quiet % 100 != 0 || sink.write(": still here\n\n", 14);
        *quiet = 0;
        for (const auto& [seq, text] : events) {
          if (!sink.write(text.data(), text.size())) return false;
          *cursor = seq;
        }
        return true;
      },
      [&streams](bool) { streams.fetch_sub(1); });
}
// The state after the steps comes with the reply; with ?pictures and the
// panel's and the view's queries the panel and the view come too, so that a
// step is one request from the page to its picture on screen. The queries
// are read before the steps run: a wrong one runs nothing.
void post_steps(Site& site, const httplib::Request& req, httplib::Response& res) {
  PanelRequest panel;
  ViewRequest view;
  const bool pictures = req.has_param("pictures");
  if (pictures && !(panel_request(req, res, panel) && view_request(req, res, site.live, view))) return;
  if (!acting(site, req, res)) return;
  const LiveHost::Outcome outcome = site.live.run_steps(req.body, pictures ? &view : nullptr);
  const int status = outcome.refused ? 409 : outcome.error.empty() ? 200 : 422;
  Json body{{"error", outcome.error}, {"question", outcome.question}, {"plugin_ms", outcome.plugin_ms}};
  if (!pictures) {
    body["state"] = site.live.state();
    return send_json(res, body, status);
  }
  LiveHost::Snapshot shot = site.live.snapshot(panel, view);
  body["state"] = std::move(shot.state);
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  // Moved in, not copied: the body is the size of both pictures.
  res.body = step_reply(body, shot.panel, shot.view);
  res.set_header("Content-Type", "application/octet-stream");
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
  const char* method;
  const char* path;  // the whole path, or with prefix the start of it
  bool prefix;
  Handler handler;
};

const Route kRoutes[] = {
    {"GET", "/", false, get_asset},
    {"GET", "/app.js", false, get_asset},
    {"GET", "/view.js", false, get_asset},
    {"GET", "/play.js", false, get_asset},
    {"GET", "/events.js", false, get_asset},
    {"GET", "/page.js", false, get_asset},
    {"GET", "/words.js", false, get_words},
    {"GET", "/app.css", false, get_asset},
    {"GET", "/api/state", false, get_state},
    {"GET", "/api/panel.rgba", false, get_panel},
    {"GET", "/api/view.rgba", false, get_view},
    {"GET", "/api/view.bytes", false, get_view_bytes},
    {"GET", "/api/pixel", false, get_pixel},
    {"GET", "/api/image.rgba", false, get_image},
    {"GET", "/api/saved/", true, get_saved},
    {"GET", "/api/events", false, get_events},
    {"GET", "/api/history", false, get_history},
    {"GET", "/api/socket", false, get_socket},
    {"GET", "/api/colour", false, get_colour},
    {"POST", "/api/steps", false, post_steps},
    {"POST", "/api/answer", false, post_answer},
    {"POST", "/api/report", false, post_report},
    {"GET", "/report.html", false, get_report},
    {"POST", "/api/control", false, post_control},
    {"POST", "/api/release", false, post_release},
};

}  // namespace

bool refused_by_head(const Site& site, const httplib::Request& req, httplib::Response& res) {
  if (const std::string why = not_from_here(req, site.port); !why.empty()) {
    refuse(res, 403, why);
    return true;
  }
  if (const auto [status, why] = too_large(req); status != 0) {
    refuse(res, status, why);
    return true;
  }
  return false;
}

void answer_request(Site& site, const httplib::Request& req, httplib::Response& res) {
  if (refused_by_head(site, req, res)) return;
  bool path_known = false;
  for (const Route& r : kRoutes) {
    const bool path = r.prefix ? req.path.rfind(r.path, 0) == 0 : req.path == r.path;
    path_known = path_known || path;
    if (path && req.method == r.method) return r.handler(site, req, res);
  }
  if (path_known) return refuse(res, 405, req.method + " is not what " + req.path + " answers");
  refuse(res, 404, "no such page");
}

}  // namespace hostsim
