#include "hostsim/serve/http_server.h"

#include <httplib.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hostsim/engine/host_run.h"
#include "hostsim/serve/live_host.h"
#include "hostsim/serve/live_reporter.h"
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
  // A connection idle between requests, or a client slow to send, gives its
  // worker back soon.
  server.set_keep_alive_timeout(2);
  server.set_read_timeout(2, 0);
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

// The port bound on 127.0.0.1: the one asked for, or a free one for 0;
// none (0 or less) when it cannot be had.
int bind_port(httplib::Server& server, int asked) {
  if (asked == 0) return server.bind_to_any_port("127.0.0.1");
  return server.bind_to_port("127.0.0.1", asked) ? asked : -1;
}

// Serves until SIGINT or SIGTERM, which stop the server and the sockets, or
// until the server stops listening by itself (its socket failed): the errno
// then, 0 otherwise.
int listen_until_ended(httplib::Server& server, SocketServer& sockets, LiveHost& live, const sigset_t& endings) {
  std::thread ender([&] {
    int signal_number = 0;
    sigwait(&endings, &signal_number);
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

}  // namespace

int serve(const ServeConfig& config, const ImageStore& images, const SettingsFormat& settings) {
  RunConfig run_config = config.run;
  run_config.report = true;  // the page's Report button wants the frames
  run_config.scope.kept_bytes = config.cache_mb << 20;
  LiveReporter reporter;
  // Until the run has its settings file (it may wait for another run's),
  // SIGINT and SIGTERM end the program as they do any; nothing is written yet.
  HostRun run(run_config, images, settings, "live", reporter);
  if (run.status() != kExitSuccess) return run.status();
  // From here SIGINT and SIGTERM end the server, the settings stored.
  const sigset_t endings = block_endings();
  LiveHost live(run, reporter, config.run.out);
  reporter.on_progress = [&live](const char* verb, int64_t done, int64_t total) {
    live.publish_progress(verb, done, total);
  };
  // The panel open on the project's first image, as a user starts.
  if (const auto opened = live.run_steps("open\nparameters 0\nevent opened\n"); !opened.error.empty())
    reporter.tell(Reporter::Level::kStop, {"", opened.error});

  httplib::Server server;
  Site site{live, config, images};
  configure(server, site);

  const int port = bind_port(server, config.port);
  if (port <= 0) {
    reporter.tell(Reporter::Level::kStop, {"", "cannot listen on 127.0.0.1:" + std::to_string(config.port)});
    live.stop();
    run.finish();
    return kExitUsage;
  }
  site.port = port;
  // The page's socket, when one can be had: without it the page fetches.
  SocketServer sockets(site);
  site.socket_port = sockets.start();
  std::printf("http://127.0.0.1:%d/\n", port);
  std::fflush(stdout);
  reporter.tell(Reporter::Level::kInfo,
                {"", "the live host is at http://127.0.0.1:" + std::to_string(port) + "/ (Ctrl-C ends it)"});
  const int listen_error = listen_until_ended(server, sockets, live, endings);
  // The panel closed as the host closes it when it ends: the plug-in stores
  // its settings then, and the file keeps what the user set.
  if (run.host().lifecycle() == Lifecycle::kPanelOpen) live.run_steps("event close-a\nevent closed\n");
  live.stop();
  if (listen_error != 0)
    run.stop_at({SessionFailure::kStopped,
                 std::string("the live host's server stopped listening: ") + std::strerror(listen_error)});
  return run.finish();
}

}  // namespace hostsim
