/* SPDX-License-Identifier: MIT */
// The process-wide table of open instances. A handle is a slot index plus one, read as an
// unsigned number, so 0 and everything above 64 name no slot.
#pragma once

#include <cstdint>

#include "interface/preproc_instance.h"

namespace InstanceTable {

// The instance a handle names, or null for 0, above 64, or an empty slot.
PreprocInstance *find(uint32_t handle);
// Creates an instance in the first free slot; its handle, or VM_OPEN_FAILED (also for a
// call from inside the callbacks of another open).
int32_t open(void *const *callbacks, const uintptr_t *userData, int32_t count);
// Destroys the instance of a valid handle and empties its slot.
void close(uint32_t handle);

}  // namespace InstanceTable
