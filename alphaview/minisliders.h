// The three minisliders: a step of the low clip, the high clip, or both.
#pragma once

#include <cstdint>

#include "host/instance_record.h"

// Applies a step of the minislider id to the record's clips and midpoint and
// returns true; returns false, changing nothing, for any other control. Keeps
// 0 <= start < end <= 255 whenever the clips were in order before the step.
bool move_minislider(InstanceRecord& record, int32_t id, int32_t step);
