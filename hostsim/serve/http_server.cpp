#include "hostsim/serve/http_server.h"

#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "hostsim/engine/host_run.h"
#include "hostsim/engine/stop_request.h"
#include "hostsim/serve/live_host.h"
#include "hostsim/serve/live_reporter.h"
#include "hostsim/serve/request_gate.h"
#include "hostsim/serve/routes.h"
#include "hostsim/serve/socket_server.h"

namespace hostsim {

namespace {

// Workers: the event streams at their most hold kMostEventStreams of them,
// the rest answer requests.
constexpr int kWorkers = 48;

// The server's settings: its workers, the largest request, the checks on a
// request's head before its body is read, and one route that answers all.
void configure(httplib::Server& server, Site& site) {
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server.set_payload_max_length(64 * 1024);
  // The gate hands over one whole request a connection: the server answers
  // it and closes, and a worker never waits on a client.
  server.set_keep_alive_max_count(1);
  server.set_read_timeout(2, 0);
  server.set_address_family(AF_UNIX);
  // Headers and body go out as separate writes: without this, Nagle's
  // algorithm holds the second until the browser's delayed ACK, 40 ms later.
  server.set_tcp_nodelay(true);
  // No other page may frame this one and have its clicks act here.
  server.set_default_headers({{"X-Frame-Options", "DENY"}, {"Content-Security-Policy", "frame-ancestors 'none'"}});
  server.set_pre_routing_handler([&site](const httplib::Request& req, httplib::Response& res) {
    return refused_by_head(site, req, res) ? httplib::Server::HandlerResponse::Handled
                                           : httplib::Server::HandlerResponse::Unhandled;
  });
  auto answer = [&site](const httplib::Request& req, httplib::Response& res) { answer_request(site, req, res); };
  server.Get(".*", answer);
  server.Post(".*", answer);
}

// SIGINT and SIGTERM blocked in this thread and every thread started after
// it: from here a thread of its own waits for them (listen_until_ended).
sigset_t block_endings() {
  sigset_t endings;
  sigemptyset(&endings);
  sigaddset(&endings, SIGINT);
  sigaddset(&endings, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &endings, nullptr);
  return endings;
}

// A folder only this user may enter, for the server's socket; empty when
// none can be made.
std::string private_folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/hostsim-serve-XXXXXX";
  return ::mkdtemp(name.data()) != nullptr ? name : std::string();
}

// Why the live host cannot listen on the port asked for with option, and its status.
std::pair<int, std::string> listen_problem(const char* option, int asked, int error) {
  const std::string where = "127.0.0.1:" + std::to_string(asked);
  if (error == EADDRINUSE)
    return {kExitPortTaken, "cannot listen on " + where +
                                ": another program listens there (another live host?); "
                                "give another " +
                                option + ", or 0 for any free one"};
  return {kExitUsage, "cannot listen on " + where + ": " + std::strerror(error)};
}

// Serves until SIGINT or SIGTERM, which stop the server and the sockets, or
// until the server stops listening by itself (its socket failed): the errno
// then, 0 otherwise.
int listen_until_ended(httplib::Server& server, RequestGate& gate, SocketServer& sockets, LiveHost& live,
                       const sigset_t& endings) {
  std::thread ender([&] {
    int signal_number = 0;
    sigwait(&endings, &signal_number);
    // Frames the plug-in's call in progress still asks for are neither read nor saved.
    request_stop();
    gate.stop();
    live.end_events();
    server.stop();
    sockets.stop();
  });
  const bool listened = server.listen_after_bind();
  const int listen_error = listened ? 0 : errno != 0 ? errno : EIO;
  pthread_kill(ender.native_handle(), SIGTERM);
  ender.join();
  return listen_error;
}

// The second version's run: the first's plug-in and options on another
// project, with no settings file (its store is filled from the first's), its
// transcript beside the first's, and nothing saved of its own.
RunConfig against_config(const RunConfig& first, const std::string& project) {
  RunConfig c = first;
  c.project = project;
  c.settings.clear();
  c.report = false;
  c.out = (std::filesystem::path(first.out) / "against").string();
  if (!first.transcript.empty()) {
    const std::filesystem::path t(first.transcript);
    c.transcript = (t.parent_path() / (t.stem().string() + "-against" + t.extension().string())).string();
  }
  return c;
}

// The end, once the server has stopped: a question waiting is answered as
// Escape answers it and the plug-in's call returns, the frames still to come
// neither read nor saved; then the panel is closed as the host closes it
// when it ends (the plug-in stores its settings then, and the file keeps
// what the user set), and the runs are finished. The exit status.
int end_live_host(LiveHost& live, HostRun& run, HostRun* against, int listen_error) {
  const bool cut = live.end_calls();
  live.close_panel();
  live.stop();
  const int against_status = against != nullptr ? against->finish() : kExitSuccess;
  if (listen_error != 0)
    run.stop_at({SessionFailure::kStopped,
                 std::string("the live host's server stopped listening: ") + std::strerror(listen_error)});
  else if (cut)
    run.stop_at({SessionFailure::kStopped,
                 "stopped by a signal during a call of the plug-in's: its questions were answered as Escape "
                 "answers them, the frames still to come were dropped"});
  const int status = run.finish();
  return status != kExitSuccess ? status : against_status;
}

// The live host behind the gate, the HTTP server on the socket at socket_path.
int serve_on(const ServeConfig& config, const ImageStore& images, const SettingsFormat& settings,
             const ColourSystem& colour, LiveReporter& reporter, RequestGate& gate, SocketServer& sockets,
             int socket_port, const std::string& socket_path) {
  RunConfig run_config = config.run;
  run_config.report = true;  // the page's Report button wants the frames
  run_config.scope.kept_bytes = config.cache_mb << 20;
  // Until the run has its settings file (it may wait for another run's),
  // SIGINT and SIGTERM end the program as they do any; nothing is written yet.
  // The second version first: one that cannot open leaves the settings file untouched.
  LiveReporter against_reporter;
  against_reporter.tag = "the second version: ";
  std::unique_ptr<HostRun> against;
  if (!config.against.empty()) {
    against = std::make_unique<HostRun>(against_config(run_config, config.against), images, settings, "against",
                                        against_reporter);
    if (against->status() != kExitSuccess) return against->status();
  }
  HostRun run(run_config, images, settings, "live", reporter);
  if (run.status() != kExitSuccess) return run.status();
  // The second instance opens with the first's settings, so that both show
  // the same clips; its store is its own and never written.
  if (against) against->host().settings() = run.host().settings();
  // From here SIGINT and SIGTERM end the server, the settings stored.
  const sigset_t endings = block_endings();
  LiveHost live(run, reporter, config.run.out, images, colour, against.get(), config.against);
  reporter.on_progress = [&live](const char* verb, int64_t done, int64_t total) {
    live.publish_progress(verb, done, total);
  };
  // The panel open on the project's first image, as a user starts.
  if (const auto opened = live.run_steps("open\nparameters 0\nevent opened\n"); !opened.error.empty())
    reporter.tell(Reporter::Level::kStop, {"", opened.error});

  httplib::Server server;
  Site site{live, config, images};
  site.socket_port = socket_port;
  configure(server, site);

  if (!server.bind_to_port(socket_path, 80)) {
    reporter.tell(Reporter::Level::kStop, {"", "cannot make the server's socket " + socket_path});
    live.stop();
    run.finish();
    return kExitWrite;
  }
  const int port = gate.port();
  // An event stream whose page has gone gives its slot back at once.
  gate.start(socket_path, [&live] { live.wake_event_readers(); });
  site.port = port;
  // The page's socket, when one could be had: without it the page fetches.
  if (site.socket_port > 0) sockets.start(site);
  std::printf("http://127.0.0.1:%d/\n", port);
  std::fflush(stdout);
  reporter.tell(Reporter::Level::kInfo,
                {"", "the live host is at http://127.0.0.1:" + std::to_string(port) + "/ (Ctrl-C ends it)"});
  const int listen_error = listen_until_ended(server, gate, sockets, live, endings);
  return end_live_host(live, run, against.get(), listen_error);
}

}  // namespace

int serve(const ServeConfig& config, const ImageStore& images, const SettingsFormat& settings,
          const ColourSystem& colour) {
  LiveReporter reporter;
  // The port first: a host that cannot listen writes nothing.
  RequestGate gate;
  const int port = gate.listen(config.port);
  if (port <= 0) {
    const auto [status, why] = listen_problem("--port", config.port, errno);
    reporter.tell(Reporter::Level::kStop, {"", why});
    return status;
  }
  // The page's socket beside it. On a port asked for it must be had, as the
  // page's; on any free one the page steps by fetch when none can be had.
  SocketServer sockets;
  const int socket_port = sockets.listen(config.socket_port);
  if (socket_port <= 0 && config.socket_port != 0) {
    const auto [status, why] = listen_problem("--socket-port", config.socket_port, errno);
    reporter.tell(Reporter::Level::kStop, {"", why});
    return status;
  }
  const std::string folder = private_folder();
  const std::string socket_path = folder + "/http.sock";
  if (folder.empty()) {
    reporter.tell(Reporter::Level::kStop,
                  {"", std::string("cannot make a folder for the server's socket: ") + std::strerror(errno)});
    return kExitWrite;
  }
  const int status = serve_on(config, images, settings, colour, reporter, gate, sockets, socket_port, socket_path);
  std::filesystem::remove_all(folder);
  return status;
}

}  // namespace hostsim
