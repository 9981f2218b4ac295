// SPDX-License-Identifier: MIT
#include "interface/preproc_instance.h"

#include <cstring>

PreprocInstance::PreprocInstance(void *const *callbacks, const uintptr_t *userData, int32_t count) {
    applyResources(callbacks, userData, count);
    if (!scanner_.usable()) state_ = kStateFailed;
    modes_ = static_cast<ReadModeState *>(hostAllocate(resources_, sizeof(ReadModeState)));
    if (!modes_) {
        state_ = kStateFailed;
        return;
    }
    *modes_ = ReadModeState{0, 0, 0, kReadSentence, kDefaultTagMask};
}

PreprocInstance::~PreprocInstance() {
    if (state_ == kStateText || state_ == kStateEnded) flush();
    // Everything goes back through the set it most likely came from: the last complete one,
    // never through a callback the host left out.
    const HostResources &owner = hasComplete_ ? lastComplete_ : resources_;
    resources_ = owner;
    scanner_.setResources(owner);
    hostRelease(owner, modes_);
    releasePending();
}

static bool requiredPresent(const HostResources &res) {
    return res.callbacks[VM_SLOT_ALLOCATE] && res.callbacks[VM_SLOT_RELEASE] && res.callbacks[VM_SLOT_REALLOCATE] &&
           res.callbacks[VM_SLOT_SECOND_TAG] && res.callbacks[VM_SLOT_ALLOCATE_TAG];
}

int32_t PreprocInstance::applyResources(void *const *callbacks, const uintptr_t *userData, int32_t count) {
    if (state_ == kStateFailed) return VM_INVALID;
    if (state_ == kStateText || state_ == kStateEnded) return VM_RESOURCES_LOCKED;
    if (count < VM_REQUIRED_SLOTS || !callbacks || !userData) {
        state_ = kStateIncomplete;
        return VM_NO_RESOURCES;
    }
    // Only the entries the host's count covers are read; the rest are empty.
    int32_t covered = count < VM_RESOURCE_SLOTS ? count : VM_RESOURCE_SLOTS;
    HostResources res{};
    for (int32_t i = 0; i < covered; ++i) {
        res.callbacks[i] = callbacks[i];
        res.userData[i] = userData[i];
    }
    res.refusals = &refusals_;
    resources_ = res;
    scanner_.setResources(res);
    if (!requiredPresent(res)) {
        state_ = kStateFailed;
        return VM_NO_RESOURCES;
    }
    lastComplete_ = res;
    hasComplete_ = true;
    state_ = kStateReady;
    return VM_OK;
}

void PreprocInstance::releasePending() {
    hostRelease(resources_, pending_.text);
    pending_.text = nullptr;
    pending_.offset = 0;
    pendingLength_ = 0;
    markerListReleaseAll(resources_, pending_.markers);
}

// Start text and flush differ only in how far the scanner is reset.
void PreprocInstance::startText(bool fullReset) {
    releasePending();
    scanner_.resetScanner(fullReset);
    reader_.attach(resources_.userData[VM_SLOT_INPUT], hostCallback<InputFn>(resources_, VM_SLOT_INPUT));
    scanner_.switchInput(&reader_);
}
