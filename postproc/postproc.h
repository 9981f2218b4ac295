/* SPDX-License-Identifier: MIT */
// The stages that turn a scanned block into chunks for the host, in the order the driver
// runs them: spell expansion once per block, then per chunk the chunker, character
// conversion, control-sequence insertion and the tag builder.
#pragma once

#include <cstdint>

#include "common/host_resources.h"
#include "common/markers.h"
#include "common/read_mode_state.h"
#include "common/tags.h"

constexpr uint16_t kMessageBufferSize = 1280;

// The undelivered part of a block: text from `offset` on, and its markers, the
// block-start marker first.
struct PendingBlock {
    char *text;          // NUL-terminated, host memory of kind 2, or null
    uint16_t offset;     // first byte not yet delivered
    MarkerList markers;
};

// The driver's working record for the per-chunk stages: the host's two message buffers,
// indexed by chunk position, the chunk being the bytes from `first` to `last` (from 1).
struct ChunkBuffers {
    uint8_t *text;
    uint8_t *attributes;
    uint16_t count;      // always 2
    uint16_t capacity;   // kMessageBufferSize
    uint16_t first;      // 1 once a chunk is copied in
    uint16_t last;       // 0 for an empty chunk
    // The chunk's markers (the list's head) while their counts are not yet in the
    // attribute bytes. The tags count the bytes anew, so the markers' counts matter only
    // to the passes that edit the bytes, which write them first (countUncounted), and to a
    // chunk that fails before its tags are made.
    const Marker *uncounted = nullptr;
    // The kinds of marker (a bit for each type) that the list `kindsOf` holds, as the
    // character conversion found them, for the control-sequence insertion that follows it
    // over the same list (markerKindsOf); null when nothing is kept.
    const Marker *kindsOf = nullptr;
    uint32_t kinds = 0;
};

static_assert(kMarkerTypeCount <= 32, "a marker kind is a bit of 32");
inline uint32_t markerKindsOf(const Marker *markers) {
    uint32_t kinds = 0;
    for (const Marker *m = markers; m; m = m->next) kinds |= 1u << (uint32_t(m->type) & 31u);
    return kinds;
}

// An attribute byte counts the tags or markers at its position; it saturates rather than
// wrap, and a position outside the buffer counts nowhere.
inline void countAt(uint8_t *attributes, uint32_t position) {
    if (position < kMessageBufferSize && attributes[position] != 0xFF) attributes[position]++;
}

// Writes the counts of the markers still uncounted, at the positions they had when the
// chunk was cut: no pass moves a marker before it has edited the bytes.
inline void countUncounted(ChunkBuffers &chunk) {
    const Marker *head = chunk.uncounted;
    if (!head) return;
    chunk.uncounted = nullptr;
    for (const Marker *m = head; m; m = m->next) countAt(chunk.attributes, m->outStart - head->outStart);
}

inline uint16_t chunkLength(const ChunkBuffers &chunk) {
    return chunk.last >= chunk.first ? uint16_t(chunk.last - chunk.first + 1) : 0;
}

// Replaces each character of the spell regions by its name and a blank, moving the markers
// behind each replacement. Always 0: what cannot be expanded stays as it was.
int32_t expandSpellRegions(PendingBlock &block, const HostResources &res);

// The chunk cut by cutNextChunk: its length and its own marker list.
struct ChunkCut {
    uint16_t length;
    Marker *markers;     // the chunk's list, detached from the block's
};

// Cuts the next chunk from `text` (the block's remaining text) and `markers` (its
// markers, block-start marker first). 0, or -1 when a marker could not be allocated.
int32_t cutNextChunk(ReadModeState &modes, const char *text, MarkerList &markers, const HostResources &res,
                     ChunkCut &cut);

// The same, for a caller that already knows the remaining text's length (the bytes before
// its first NUL): a block is cut into many chunks, and measuring the whole remainder again
// for each one would make word and spell read mode quadratic in the block's length.
int32_t cutNextChunkOf(ReadModeState &modes, const char *text, size_t length, MarkerList &markers,
                       const HostResources &res, ChunkCut &cut);

// What character conversion adds for this byte outside text-mode regions: the extra bytes
// of its expansion ("EUR" for the euro sign, "ss" for the sharp s), else 0.
uint32_t conversionGrowth(uint8_t byte);

// Converts the chunk to code page 437 in place. 0, or -1 when an expansion does not fit.
int32_t convertChunk(ChunkBuffers &chunk, Marker *markers);
// The same, with the common chunk (no text-mode marker, no byte that grows) converted in
// place in one step; the driver runs this one.
int32_t convertChunkQuickly(ChunkBuffers &chunk, Marker *markers);

// Writes the engine's control sequences into the chunk. 0, or -1 when one does not fit.
int32_t insertControlSequences(ChunkBuffers &chunk, Marker *markers);

// Builds the chunk's tag list in `queue`, its summary first. 0; or -1: no marker for the
// summary to describe (the queue stays empty), the summary refused (the same), or a later
// tag refused (the list holds the summary, whole, and the tags before the refused one).
int32_t buildTagList(Marker *markers, TagQueue &queue);

// Whether the marker gives a tag that the mask lets through.
bool markerGivesTag(const Marker &m, uint32_t mask);
