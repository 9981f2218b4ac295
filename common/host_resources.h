/* SPDX-License-Identifier: MIT */
// The host's callbacks as the module calls them. Every call goes through these helpers,
// so a missing callback is never called: allocations then fail and releases do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "velmora.h"

struct HostResources {
    void *callbacks[VM_RESOURCE_SLOTS];
    uintptr_t userData[VM_RESOURCE_SLOTS];
    // Counts the allocations the host refused, or null. Nearly every refusal leaves
    // something out of what the host later receives, and the instance owes the host word
    // of it; the few that lose nothing allocate through quietly() instead.
    uint32_t *refusals;
};

// The same callbacks, for an allocation whose refusal loses nothing: one that is tried
// again later, or one that the caller reports in its own way.
inline HostResources quietly(const HostResources &res) {
    HostResources quiet = res;
    quiet.refusals = nullptr;
    return quiet;
}

inline void noteRefusal(const HostResources &res) {
    if (res.refusals) ++*res.refusals;
}

template <typename Fn>
inline Fn hostCallback(const HostResources &res, int slot) {
    return reinterpret_cast<Fn>(res.callbacks[slot]);
}

// Working memory is always kind 2; only the driver's message buffers are kind 1. The
// allocation and the release are inline: every word and every marker makes them.
inline void *hostAllocate(const HostResources &res, uint32_t size, int32_t kind = VM_KIND_WORKING) {
    AllocateFn fn = hostCallback<AllocateFn>(res, VM_SLOT_ALLOCATE);
    if (!fn) return nullptr;
    void *block = fn(res.userData[VM_SLOT_ALLOCATE], size, kind);
    if (!block) noteRefusal(res);
    return block;
}

void *hostReallocate(const HostResources &res, void *block, uint32_t size);

inline void hostRelease(const HostResources &res, void *block) {
    ReleaseFn fn = hostCallback<ReleaseFn>(res, VM_SLOT_RELEASE);
    if (fn && block) fn(res.userData[VM_SLOT_RELEASE], block);
}
