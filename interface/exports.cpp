// SPDX-License-Identifier: MIT
// The entry points a host calls. Each checks its handle and arguments, passes the rest to
// the instance, and returns a small integer; nothing else crosses this boundary.
#include "interface/instance_table.h"
#include "registration/registration.h"
#include "velmora.h"

static const char kBanner[] =
    "VELMORA (Spa ESP) V2.01.05\n"
    "Spanish text pre-processor for text-to-speech\n"
    "Copyright (c) 2027 The Velmora developers\n"
    "MIT License: free to use, copy and ship; no warranty.\n"
    "\n";

namespace {

// Marks an instance busy for one entry point. A host that calls back into the same
// instance from inside one of its callbacks gets VM_INVALID and changes nothing.
class BusyScope {
public:
    explicit BusyScope(PreprocInstance &instance) : instance_(instance) { instance_.setBusy(true); }
    ~BusyScope() { instance_.setBusy(false); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    PreprocInstance &instance_;
};

}  // namespace

extern "C" {

int32_t VM_API stdOpen(int32_t *bufferCount, void *const *callbacks, const uintptr_t *userData, int32_t count,
                       int32_t, int32_t) {
    if (bufferCount) *bufferCount = VM_BUFFERS_PER_MESSAGE;
    // The new instance allocates through slot 1 before anything could fail the call, so an
    // incomplete set is refused before a slot is touched.
    if (count < VM_REQUIRED_SLOTS || !callbacks || !userData || !callbacks[VM_SLOT_ALLOCATE])
        return VM_OPEN_FAILED;
    return InstanceTable::open(callbacks, userData, count);
}

int32_t VM_API stdClose(int32_t handle) {
    PreprocInstance *instance = InstanceTable::find(uint32_t(handle));
    if (!instance) return VM_BAD_HANDLE;   // 0, above 64, or empty
    if (instance->busy()) return VM_INVALID;
    // The instance releases its memory through the host, which may call in again while it
    // does; it stays busy until it is gone.
    instance->setBusy(true);
    InstanceTable::close(uint32_t(handle));
    return VM_OK;
}

int32_t VM_API stdSetResources(int32_t handle, void *const *callbacks, const uintptr_t *userData, int32_t count) {
    PreprocInstance *instance = InstanceTable::find(uint32_t(handle));
    if (!instance) return VM_BAD_HANDLE;
    if (instance->busy()) return VM_INVALID;
    BusyScope scope(*instance);
    return instance->applyResources(callbacks, userData, count);
}

int32_t VM_API stdGetMessage(int32_t handle, MessageBlock *block, TagNode **tags) {
    PreprocInstance *instance = InstanceTable::find(uint32_t(handle));
    if (!instance) return VM_BAD_HANDLE;
    if (instance->busy()) return VM_INVALID;
    BusyScope scope(*instance);
    return instance->getMessage(block, tags);
}

int32_t VM_API stdCommand(int32_t handle, int32_t argc, const char *const *argv, int32_t replySize, char *reply) {
    PreprocInstance *instance = InstanceTable::find(uint32_t(handle));
    if (!instance) return VM_BAD_HANDLE;
    if (instance->busy()) return VM_INVALID;
    BusyScope scope(*instance);
    return instance->command(argc, argv, replySize, reply);
}

const char *VM_API stdVers(void) { return kBanner; }

int32_t VM_API DllRegisterServer(void) { return registerModule(); }

int32_t VM_API DllUnregisterServer(void) { return unregisterModule(); }

}  // extern "C"
