// The record the host passes to every entry point, and the image record it
// points at. Both are memory layouts shared with a separately built host, so
// their offsets are part of the interface on the 32-bit Windows target.
//
// All calls come in on the host's thread, one at a time, and the host calls no
// entry point while one of the plug-in's host calls is in progress: nothing in
// the plug-in is locked.
#pragma once

#include <cstddef>
#include <cstdint>

// The C calling convention of the entry points and of the host's call-back.
#if defined(_WIN32) && !defined(_WIN64)
#define ML_CDECL __cdecl
#else
#define ML_CDECL
#endif

extern "C" {

// One word of an argument block: an integer, a pointer or a pointer to text.
// 32 bits on the real target, pointer-sized wherever the plug-in is built.
using HostWord = std::intptr_t;

// The value by which the host names the open panel.
using RequesterHandle = HostWord;

struct HostRecord;

// The host's call-back: record, opcode, argument block; returns the host's result.
using HostCallFn = int32_t(ML_CDECL*)(HostRecord* host, int32_t opcode, HostWord* block);

struct PixelBlock {
  int32_t width;               // 0: pixels per row
  int32_t height;              // 4: number of rows
  int8_t channel_position[4];  // 8: byte of red, green, blue, alpha; never read by the plug-in
  uint32_t* pixels;            // 12: width x height 4-byte pixels, row 0 first, no gaps
};

struct HostRecord {
  int32_t host_version_major;    // 0x000: host's version, major
  int32_t host_version_minor;    // 0x004: host's version, minor
  uint8_t host_reserved0[0x80];  // 0x008: the host's own
  int32_t plugin_version_major;  // 0x088: written by every PI_Open (1)
  int32_t plugin_version_minor;  // 0x08C: written by every PI_Open (83)
  char plugin_name[0x80];        // 0x090: "mattelens" and its NUL, written once
  void* user_data;               // 0x110: the InstanceRecord; null until the first PI_Open
  int32_t user_data_size;        // 0x114: size of the instance record as the host is told it (44)
  HostCallFn host_call;          // 0x118: the host's call-back
  uint8_t host_reserved1[0x0C];  // 0x11C: the host's own
  int32_t image_width;           // 0x128: width of source and destination
  int32_t image_height;          // 0x12C: height of source and destination
  uint8_t host_reserved2[0x14];  // 0x130: the host's own
  int8_t channel_position[4];    // 0x144: byte of red, green, blue, alpha (alpha is always 3)
  PixelBlock* destination;       // 0x148: the image the plug-in writes
  PixelBlock* source;            // 0x14C: the current image as the host gives it; read only
};

}  // extern "C"

// On the real target every offset is fixed; elsewhere pointers widen and the
// members keep their order.
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(HostWord) == 4);
static_assert(offsetof(PixelBlock, width) == 0);
static_assert(offsetof(PixelBlock, height) == 4);
static_assert(offsetof(PixelBlock, channel_position) == 8);
static_assert(offsetof(PixelBlock, pixels) == 12);
static_assert(sizeof(PixelBlock) == 16);
static_assert(offsetof(HostRecord, host_version_major) == 0x000);
static_assert(offsetof(HostRecord, host_version_minor) == 0x004);
static_assert(offsetof(HostRecord, plugin_version_major) == 0x088);
static_assert(offsetof(HostRecord, plugin_version_minor) == 0x08C);
static_assert(offsetof(HostRecord, plugin_name) == 0x090);
static_assert(offsetof(HostRecord, user_data) == 0x110);
static_assert(offsetof(HostRecord, user_data_size) == 0x114);
static_assert(offsetof(HostRecord, host_call) == 0x118);
static_assert(offsetof(HostRecord, image_width) == 0x128);
static_assert(offsetof(HostRecord, image_height) == 0x12C);
static_assert(offsetof(HostRecord, channel_position) == 0x144);
static_assert(offsetof(HostRecord, destination) == 0x148);
static_assert(offsetof(HostRecord, source) == 0x14C);
static_assert(sizeof(HostRecord) == 0x150);
#endif
