// The panel's state kept between uses in the host's settings store, section
// "mattelens", ten keys read and written in one order.
#pragma once

#include "host/host_record.h"
#include "host/instance_record.h"

// Fills the record from the store; keys never written take their defaults.
// The midpoint is recomputed from the clips whatever was stored for it.
void load_settings(HostRecord& host, InstanceRecord& record);

// Writes all ten keys from the record; nothing for a record that never
// loaded its settings.
void save_settings(HostRecord& host, const InstanceRecord& record);
