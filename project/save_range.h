// The save button: the grey views of a range of images saved as numbered
// files by the host's image saver.
#pragma once

#include <cstdint>

#include "host/host_record.h"
#include "host/instance_record.h"
#include "project/frame_range.h"
#include "project/grey_view.h"

// Asks the file requester for a folder and base name, kept in the record,
// then the range and the numbering, and saves. Returns 0 when the user
// cancelled the file request, 1 otherwise.
int32_t save_to_disk(HostRecord& host, InstanceRecord& record, const GreyView& view);

// Cuts the extension off the record's name, asks the numbering and saves each
// image of the range under the record's folder and name; the images keep
// their own pixels.
void save_range(HostRecord& host, InstanceRecord& record, const FrameRange& range, const GreyView& view);

// Cuts the extension off a base name in place: the text from its last dot,
// when at least two characters stand before that dot.
void cut_extension(char* name);
