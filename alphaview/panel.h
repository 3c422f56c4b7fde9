// The floating panel: its ten controls with their help texts, its pictures,
// the three clip numbers and the gauge.
#pragma once

#include "host/host_record.h"
#include "host/instance_record.h"

// Run once when the host reports the panel open: controls, the body picture,
// help texts in the record's language, an undo point, then a full repaint.
void build_panel(HostRecord& host, RequesterHandle requester, const InstanceRecord& record);

// Repaints the whole panel from the record's clips and inversion.
void draw_panel(HostRecord& host, RequesterHandle requester, const InstanceRecord& record);
