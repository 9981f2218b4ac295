/* SPDX-License-Identifier: MIT */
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
// bytes become 0. The caller has checked that length + count is below the capacity, and
// has written the markers' counts first (countUncounted).
inline void openGap(ChunkBuffers &chunk, uint32_t length, uint32_t at, uint32_t count) {
    std::memmove(chunk.text + at + count, chunk.text + at, length - at + 1);
    std::memmove(chunk.attributes + at + count, chunk.attributes + at, length - at + 1);
    std::memset(chunk.attributes + at, 0, count);
}

// Hands `visit` the markers at one position of the chunk as the pass found it, in list
// order: the list is in output order, so they are the markers from `next` on whose output
// start, counted from `base` (the list's first marker's), is `at` or before it. The
// attribute bytes count these markers for the host, but a count stops at 255 and a host
// buffer may hold anything; the positions are what the passes go by. A marker placed
// before the base is taken at the first position, one beyond the chunk at none. Returns
// the first marker not taken.
template <typename Visit>
Marker *visitMarkersAt(uint32_t at, uint32_t base, Marker *next, Visit &&visit) {
    while (next && int32_t(next->outStart - base) <= int32_t(at)) {
        Marker *m = next;
        next = m->next;
        visit(*m);
    }
    return next;
}

// The markers the walk did not reach lie at the chunk's end position or behind it (the
// chunker's closing text-mode marker sits there). Every byte the pass inserted lies before
// them, so they move by all of it; left where they were, the next pass would find them
// inside the text.
inline void shiftMarkersFrom(Marker *next, uint32_t shift) {
    if (shift == 0) return;
    for (; next; next = next->next) next->outStart += shift;
}
