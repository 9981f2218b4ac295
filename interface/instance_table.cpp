// SPDX-License-Identifier: MIT
#include "interface/instance_table.h"

#include <new>

namespace {

PreprocInstance *slots[VM_MAX_INSTANCES];
// 0x1234 in the loaded image: the first stdOpen clears the table once, whatever the loader
// left in it.
uint32_t firstOpen = 0x1234;
// Set while an instance is made or unmade in open(). Its slot is still empty then, so a
// stdOpen from one of the host's callbacks would be handed the same slot, and the outer
// call would then overwrite it and lose the inner instance.
bool opening = false;

class OpeningScope {
public:
    OpeningScope() { opening = true; }
    ~OpeningScope() { opening = false; }
    OpeningScope(const OpeningScope &) = delete;
    OpeningScope &operator=(const OpeningScope &) = delete;
};

}  // namespace

namespace InstanceTable {

PreprocInstance *find(uint32_t handle) {
    if (handle == 0 || handle > VM_MAX_INSTANCES) return nullptr;
    return slots[handle - 1];
}

int32_t open(void *const *callbacks, const uintptr_t *userData, int32_t count) {
    if (opening) return VM_OPEN_FAILED;
    OpeningScope scope;
    if (firstOpen == 0x1234) {
        firstOpen = 0;
        for (auto &slot : slots) slot = nullptr;
    }
    for (int32_t i = 0; i < VM_MAX_INSTANCES; ++i) {
        if (slots[i]) continue;
        auto *instance = new (std::nothrow) PreprocInstance(callbacks, userData, count);
        if (!instance) continue;
        if (instance->state() == kStateFailed) {
            delete instance;
            return VM_OPEN_FAILED;
        }
        slots[i] = instance;
        return i + 1;
    }
    return VM_OPEN_FAILED;
}

void close(uint32_t handle) {
    PreprocInstance *instance = find(handle);
    if (!instance) return;
    // While the destructor runs, the slot still names the instance, so a host calling back in
    // finds it busy.
    delete instance;
    slots[handle - 1] = nullptr;
}

}  // namespace InstanceTable
