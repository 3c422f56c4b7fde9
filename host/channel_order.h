// Stored colour words (red in bits 31-24, green 23-16, blue 15-8, alpha 7-0)
// turned into host pixels in the record's channel order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_record.h"

// Rewrites count pixels in place. Not its own inverse in general: each image
// is converted exactly once.
void convert_to_host_order(uint32_t* pixels, std::size_t count, const HostRecord& host);
