// The fuzzers' sessions, played against any build of the plug-in: linked in
// (the fuzzers and their corpus replays) or loaded as a library (the corpus
// player, natively and under wine), so that every build meets the same ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "hostsim/engine/session.h"
#include "hostsim/sim/plugin_api.h"
#include "hostsim/sim/sim_host.h"

struct DriveHooks {
  // A rule of the plug-in's broken (the clips out of order, an interface
  // violation it alone is at fault for); the session goes on.
  std::function<void(const std::string& what)> broken;
  // The host's call record before it is emptied, and at the end.
  std::function<void(const hostsim::SimHost& host)> calls;
  // The end of the session, for a driver that can release the record.
  std::function<void(HostRecord& record)> release;
};

// The session fuzzer's input: stored settings, host answers, events, control
// ids and steps, all chosen by the bytes, on a project they describe; the
// rules checked after every event.
void drive_session(const uint8_t* data, size_t size, const hostsim::PluginEntryPoints& plugin, const DriveHooks& hooks);

// The session file fuzzer's input: the text read as a session file and, when
// it parses, played on a small project.
void drive_session_file(const uint8_t* data, size_t size, const hostsim::PluginEntryPoints& plugin,
                        const DriveHooks& hooks);
