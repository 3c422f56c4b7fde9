// hostsim's session file reader on any text, and the steps it accepts played
// on a small project.
#include <cstdlib>
#include <string>

#include "host/entry_points.h"
#include "host/instance_record.h"
#include "hostsim/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const hostsim::ParsedSession session = hostsim::parse_session(text, "fuzz.session");
  if (!session.error.empty() && !session.steps.empty()) std::abort();
  if (session.error.empty() && session.steps.size() <= 64) {
    hostsim::HostOptions options;
    options.strict = false;
    hostsim::SimHost host(hostsim::generated_project({2, 3}, 3, 2,
                                                     [](size_t l, int32_t n, int32_t x, int32_t y) {
                                                       return static_cast<uint32_t>(l + static_cast<size_t>(n + x + y))
                                                              << 26;
                                                     }),
                          options);
    host.attach({PI_Open, PI_Close, PI_Start, PI_Work, PI_Finish, PI_Parameters, PI_Msg, PI_About});
    hostsim::run_session(host, session.steps, {}, "fuzz.session");
    destroy_instance(instance_of(host.record()));
  }
  return 0;
}
