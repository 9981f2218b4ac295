// SPDX-License-Identifier: MIT
#include "interface/host_text_reader.h"

#include <cstring>

int32_t HostTextReader::attach(uintptr_t user, InputFn callback) {
    user_ = user;
    count_ = 0;
    ended_ = false;
    if (callback) callback_ = callback;
    return callback_ ? VM_OK : VM_INVALID;
}

void HostTextReader::read(char *buffer, int32_t room) {
    count_ = 0;
    ended_ = false;
    if (!callback_ || room <= 0) return;
    // A host that claims more bytes than it wrote would hand the scanner whatever the
    // buffer held before; cleared, those bytes are zeros and the output stays the same
    // from run to run.
    std::memset(buffer, 0, size_t(room));
    int32_t n = room;
    int32_t result = callback_(user_, buffer, &n);
    if (result == VM_INPUT_END) {
        ended_ = true;
        return;
    }
    if (result == VM_INPUT_NOT_YET) return;
    // The host promises 0..room; a count outside that is clamped, never trusted.
    if (n < 0) n = 0;
    if (n > room) n = room;
    while (n > 0 && buffer[n - 1] == '\x1A') --n;
    count_ = n;
}
