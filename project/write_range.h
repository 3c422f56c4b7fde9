// The write button: the images of a range replaced by their grey views.
#pragma once

#include "host/host_record.h"
#include "host/instance_record.h"
#include "project/frame_range.h"
#include "project/grey_view.h"

// Asks for confirmation, then the range, and writes it into the layer.
void write_to_layer(HostRecord& host, InstanceRecord& record, const GreyView& view);

// Writes each image of the range as its grey view and comes back to the image
// current at the click, so that the host takes the last one in as well.
void write_range(HostRecord& host, const InstanceRecord& record, const FrameRange& range, const GreyView& view);
