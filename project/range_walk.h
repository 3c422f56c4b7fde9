// What saving and writing share: leaving the image current at the click
// without its grey view, and coming back to it at the end.
#pragma once

#include <cstdint>

#include "host/host_record.h"
#include "host/instance_record.h"
#include "project/grey_view.h"

// Asks which image is current and puts its source back into its destination,
// so that leaving it takes in nothing but its own pixels. Returns its number.
int32_t leave_clicked_image(HostRecord& host, const GreyView& view);

// Makes the image current at the click current again and shows its view.
void return_to_clicked_image(HostRecord& host, const InstanceRecord& record, const GreyView& view, int32_t clicked);
