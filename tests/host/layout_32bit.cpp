// Compiled for the 32-bit Windows target only: the offset checks next to the
// records then hold exactly, and this file fails to compile if they do not.
#include "host/host_record.h"
#include "host/instance_record.h"

static_assert(sizeof(void*) == 4, "this check must be compiled for the 32-bit target");
static_assert(sizeof(HostRecord) == 0x150);
static_assert(sizeof(InstanceRecord) == 44);
