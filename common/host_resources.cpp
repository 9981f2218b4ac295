#include "host_resources.h"

void *hostAllocate(const HostResources &res, uint32_t size, int32_t kind) {
    AllocateFn fn = hostCallback<AllocateFn>(res, VM_SLOT_ALLOCATE);
    return fn ? fn(res.userData[VM_SLOT_ALLOCATE], size, kind) : nullptr;
}

void *hostReallocate(const HostResources &res, void *block, uint32_t size) {
    ReallocateFn fn = hostCallback<ReallocateFn>(res, VM_SLOT_REALLOCATE);
    return fn ? fn(res.userData[VM_SLOT_REALLOCATE], block, size) : nullptr;
}

void hostRelease(const HostResources &res, void *block) {
    ReleaseFn fn = hostCallback<ReleaseFn>(res, VM_SLOT_RELEASE);
    if (fn && block) fn(res.userData[VM_SLOT_RELEASE], block);
}
