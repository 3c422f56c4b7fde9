// The eight functions the host calls, exported under these undecorated names.
// The record is always the first argument.
#pragma once

#include <cstdint>

#include "host/host_record.h"

#if defined(_WIN32)
#define ML_EXPORT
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
ML_EXPORT int32_t ML_CDECL PI_Msg(HostRecord* host, uint32_t event, RequesterHandle requester,
                                  int32_t* data);

// Shows the About text; returns the host's result for the message.
ML_EXPORT int32_t ML_CDECL PI_About(HostRecord* host);

}  // extern "C"
