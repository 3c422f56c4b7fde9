// The eight functions the host calls, exported under these undecorated names,
// and the pointer types a host holds them by. The record is always the first
// argument. The plug-in defines them (plugin/); a host looks them up by name.
#pragma once

#include <cstdint>

#include "host/host_record.h"

#if defined(_WIN32)
// The names are exported by the library's .def file, which link-time
// optimisation does not see: without this it would drop the functions.
#define ML_EXPORT __attribute__((externally_visible))
#else
#define ML_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Signs the record with the version; the first time for a record, creates the
// InstanceRecord and prepares the panel pictures in the record's channel
// order. Returns 1.
ML_EXPORT int32_t ML_CDECL PI_Open(HostRecord* host);

// Does nothing.
ML_EXPORT void ML_CDECL PI_Close(HostRecord* host);

// Returns 1; none of the words is read.
ML_EXPORT int32_t ML_CDECL PI_Start(HostRecord* host, HostWord a, HostWord b, HostWord c, HostWord d);

// Returns 1.
ML_EXPORT int32_t ML_CDECL PI_Work(HostRecord* host);

// Does nothing.
ML_EXPORT void ML_CDECL PI_Finish(HostRecord* host);

// Chooses the language; when value is 0 also loads the settings and asks the
// host to open the panel at the stored place. Returns 1.
ML_EXPORT int32_t ML_CDECL PI_Parameters(HostRecord* host, int32_t value);

// Handles one panel event. Returns 1, or 0 when the user cancelled the file
// request of a save. data is read only for events that carry data.
ML_EXPORT int32_t ML_CDECL PI_Msg(HostRecord* host, uint32_t event, RequesterHandle requester, int32_t* data);

// Shows the About text; returns the host's result for the message.
ML_EXPORT int32_t ML_CDECL PI_About(HostRecord* host);

}  // extern "C"

// The types of the entry points as a host holds them, taken from the
// declarations above so that the two cannot drift apart.
using PiOpenFn = decltype(&PI_Open);
using PiCloseFn = decltype(&PI_Close);
using PiStartFn = decltype(&PI_Start);
using PiWorkFn = decltype(&PI_Work);
using PiFinishFn = decltype(&PI_Finish);
using PiParametersFn = decltype(&PI_Parameters);
using PiMsgFn = decltype(&PI_Msg);
using PiAboutFn = decltype(&PI_About);

// The undecorated export names, in the order of the types above.
inline constexpr const char* kEntryPointNames[8] = {"PI_Open",   "PI_Close",      "PI_Start", "PI_Work",
                                                    "PI_Finish", "PI_Parameters", "PI_Msg",   "PI_About"};
