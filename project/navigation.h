// The four arrows: the layer above or below, the previous or next image.
// Each takes the grey view off the current image first, and shows the view
// of the image that is current afterwards, with the record's clips.
#pragma once

#include "host/host_record.h"
#include "host/instance_record.h"
#include "project/grey_view.h"

void layer_up(HostRecord& host, const InstanceRecord& record, const GreyView& view);
void layer_down(HostRecord& host, const InstanceRecord& record, const GreyView& view);
void previous_image(HostRecord& host, const InstanceRecord& record, const GreyView& view);
void next_image(HostRecord& host, const InstanceRecord& record, const GreyView& view);
