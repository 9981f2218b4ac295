// SPDX-License-Identifier: MIT
#include "interface/host_text_reader.h"

#include <cstring>

int32_t HostTextReader::attach(uintptr_t user, InputFn callback) {
    user_ = user;
    count_ = 0;
    ended_ = false;
    // No callback means none: a host that left it out may have freed the reader it had.
    callback_ = callback;
    return callback_ ? VM_OK : VM_INVALID;
}

void HostTextReader::read(char *buffer, int32_t room) {
    count_ = 0;
    ended_ = false;
    if (!callback_ || room <= 0) return;
    // The room comes all zero from the scanner, which clears what its earlier reads left.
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
    // The dropped bytes are cleared too, so that the room stays zero beyond the count.
    while (n > 0 && buffer[n - 1] == '\x1A') buffer[--n] = '\0';
    count_ = n;
}
