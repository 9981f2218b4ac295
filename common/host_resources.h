// The host's callbacks as the module calls them. Every call goes through these helpers,
// so a missing callback is never called: allocations then fail and releases do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "velmora.h"

struct HostResources {
    void *callbacks[VM_RESOURCE_SLOTS];
    uintptr_t userData[VM_RESOURCE_SLOTS];
};

// Working memory is always kind 2; only the driver's message buffers are kind 1.
void *hostAllocate(const HostResources &res, uint32_t size, int32_t kind = VM_KIND_WORKING);
void *hostReallocate(const HostResources &res, void *block, uint32_t size);
void hostRelease(const HostResources &res, void *block);

template <typename Fn>
inline Fn hostCallback(const HostResources &res, int slot) {
    return reinterpret_cast<Fn>(res.callbacks[slot]);
}
