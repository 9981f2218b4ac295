// SPDX-License-Identifier: MIT
#include "host_resources.h"

// Resizes a block through the host's callback; a missing callback returns null without counting as
// a refusal.
void *hostReallocate(const HostResources &res, void *block, uint32_t size) {
    ReallocateFn fn = hostCallback<ReallocateFn>(res, VM_SLOT_REALLOCATE);
    if (!fn) return nullptr;
    void *grown = fn(res.userData[VM_SLOT_REALLOCATE], block, size);
    if (!grown) noteRefusal(res);
    return grown;
}
