// How the project operations show an image: the plug-in hands in its
// renderer, so that walking the project and drawing a view stay apart.
#pragma once

#include "host/host_record.h"
#include "host/instance_record.h"

struct GreyView {
  // Puts the source back into the destination: the image without its view.
  void (*restore)(HostRecord& host);
  // Shows the record's grey view through the host, as the open panel does.
  void (*preview)(HostRecord& host, const InstanceRecord& record);
  // Writes the record's grey view into the destination, for saving and writing.
  void (*write)(HostRecord& host, const InstanceRecord& record);
};
