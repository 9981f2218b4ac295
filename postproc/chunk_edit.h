// Editing a chunk in the host's two message buffers, shared by the passes that insert
// bytes into it (character conversion and control-sequence insertion).
#pragma once

#include <cstdint>
#include <cstring>

#include "postproc/postproc.h"

// What the passes may use of the buffers: never more than the message buffer size,
// whatever the record says.
inline uint32_t usableCapacity(const ChunkBuffers &chunk) {
    return chunk.capacity < kMessageBufferSize ? chunk.capacity : kMessageBufferSize;
}

// Opens `count` bytes at `at` in both buffers. The bytes from `at` through `length` move
// right: the last of them is the text's NUL, and in the attribute buffer the count of the
// markers at the chunk's end position, which must stay at the end. The gap's attribute
// bytes become 0. The caller has checked that length + count is below the capacity.
inline void openGap(ChunkBuffers &chunk, uint32_t length, uint32_t at, uint32_t count) {
    std::memmove(chunk.text + at + count, chunk.text + at, length - at + 1);
    std::memmove(chunk.attributes + at + count, chunk.attributes + at, length - at + 1);
    std::memset(chunk.attributes + at, 0, count);
}

// Hands `visit` the markers at one position, in list order: as many as the position's
// attribute byte counts. A byte that saturated (255) undercounts; there the markers that
// share the last counted one's place are taken too, or they would be taken at the
// positions that follow and put every later marker out of step. Returns the first marker
// not taken.
template <typename Visit>
Marker *visitMarkersAt(uint8_t count, Marker *next, Visit &&visit) {
    // Most characters carry no marker; the passes call this for every byte.
    if (count == 0) return next;
    uint32_t place = 0;
    for (uint32_t a = count; a > 0 && next; --a) {
        Marker *m = next;
        next = m->next;
        place = m->outStart;
        visit(*m);
    }
    while (count == 0xFF && next && next->outStart == place) {
        Marker *m = next;
        next = m->next;
        visit(*m);
    }
    return next;
}
