// hostsim's session file reader on any text, and the steps it accepts played
// on a small project.
#include <cstdlib>

#include "fuzz/session_driver.h"
#include "host/entry_points.h"
#include "host/instance_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DriveHooks hooks;
  hooks.broken = [](const std::string&) { std::abort(); };
  hooks.release = [](HostRecord& record) { destroy_instance(instance_of(record)); };
  drive_session_file(data, size, {PI_Open, PI_Close, PI_Start, PI_Work, PI_Finish, PI_Parameters, PI_Msg, PI_About},
                     hooks);
  return 0;
}
