// The four arrows: the layer above or below, the previous or next image.
// Each takes the grey view off the current image first, and shows the view
// of the image that is current afterwards.
#pragma once

#include "host/host_record.h"

void layer_up(HostRecord& host);
void layer_down(HostRecord& host);
void previous_image(HostRecord& host);
void next_image(HostRecord& host);
