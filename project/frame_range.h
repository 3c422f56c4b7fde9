// Which images of the current layer an operation covers.
#pragma once

#include <cstdint>

#include "host/host_record.h"
#include "host/instance_record.h"

struct FrameRange {
  bool known;                       // false when the layer description gave no first and last image
  int32_t layer_first, layer_last;  // the layer's first and last image, as the host describes them
  int32_t first, last;              // the images the user chose, inside the layer's
};

// Reads the fields of a layer description, "%s %d %d %s %s %d %d" as the
// standard scanning reads it; true when all seven are there.
bool scan_layer_description(const char* text, int32_t& first, int32_t& last);

// Asks the host for the current layer's first and last image, brings the
// range the record remembers inside them and lets the user confirm or change
// its first and last image; the record remembers the answer, which is also
// returned. When the layer's images are not known it asks nothing.
FrameRange ask_frame_range(HostRecord& host, InstanceRecord& record);
