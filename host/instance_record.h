// The plug-in's own state for one HostRecord, hung in its user_data slot. The
// host only keeps the pointer and is told the record's size; every other
// folder of the plug-in reads the record through the functions it is given to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_record.h"

struct InstanceRecord {
  int32_t language;  // 1 English, 2 French
  int32_t start;     // low clip
  int32_t end;       // high clip
  int32_t window;    // (start + end) / 2, shown on the panel
  int32_t xpos;      // panel position as the host last reported it
  int32_t ypos;
  int32_t selectionstart;  // first image of the range last chosen
  int32_t selectionend;    // last image of the range last chosen
  uint8_t invert;          // 255 inverted; every other value counts as not inverted
  char* path;              // owned: folder for saved images, null until settings load
  char* name;              // owned: base file name for saved images
};

// The size the host is told in user_data_size.
constexpr int32_t kInstanceRecordSize = 44;

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(InstanceRecord) == kInstanceRecordSize);
#endif

// The record of a HostRecord, or null before the first PI_Open. Only the
// entry points look it up; they hand it on to what they call.
inline InstanceRecord* instance_of(HostRecord& host) { return static_cast<InstanceRecord*>(host.user_data); }

// Whether the view shows as inverted: only the byte 255 inverts.
inline bool is_inverted(const InstanceRecord& record) { return record.invert == 255; }

// A new record with every number 0, invert 0 and both texts null; null when
// memory is short. Records not destroyed are released when the library unloads.
InstanceRecord* create_instance();

// Releases the record and its two texts, for a host that is done with it.
void destroy_instance(InstanceRecord* record);

// Whether the record has taken its values from the settings store, for the
// records create_instance made; false for any other.
void note_settings_loaded(const InstanceRecord& record);
bool settings_loaded(const InstanceRecord& record);

// Replaces an owned text by a copy of the first length bytes of text, releasing
// the old one. Returns false, leaving the field as it was, when memory is short.
bool replace_text(char*& field, const char* text, std::size_t length);
bool replace_text(char*& field, const char* text);
