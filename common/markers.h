/* SPDX-License-Identifier: MIT */
// Markers annotate positions of the scanner's output text; every later stage reads them.
// Positions are unsigned 32-bit counts from the last scanner reset, so that a text of more
// than 4 GiB wraps them in a defined way instead of overflowing.
#pragma once

#include <cstdint>

#include "host_resources.h"

enum MarkerType : int32_t {
    kMarkerName = 1,           // name code; `name` owns a lower-case copy of the identifier
    kMarkerBlockStart = 2,     // value: how the block ended (kBlockEnd...)
    kMarkerWordRun = 3,
    kMarkerTextMode = 4,       // 0 normal, 1 alternate, 2 and 3 the verbatim regions
    kMarkerQuote = 5,
    kMarkerPartOfSpeech = 6,   // the code letter as a signed byte
    kMarkerReadMode = 7,       // 0 spell, 1 word, 2 sentence, 3 terminator
    kMarkerRate = 8,
    kMarkerPitch = 9,
    kMarkerVolume = 10,
    kMarkerSValue = 11,
    kMarkerSpeaker = 12,       // 1..9, plus 0x20000 for F or 0x10000 for M
    kMarkerWait = 13,
    kMarkerReset = 14,
    kMarkerPValue = 15,
    kMarkerSpell = 16,         // 1 on, 0 off
    kMarkerPronunciation = 17, // 1 addr, 0 std
    kMarkerStyle = 18,         // character style 0..8
    kMarkerArticulation = 19,  // the code letter
    kMarkerPause = 20,
    kMarkerBeep = 21,
    kMarkerTone = 22,
    kMarkerBookmark = 23,
};
constexpr int32_t kMarkerTypeCount = 24;

// Values of a block-start marker.
enum BlockEnd : int32_t {
    kBlockEndSentence = 0,     // sentence end, blank line, or a mode code after a terminator mark
    kBlockEndFlush = 1,        // ESC E
    kBlockEndLine = 2,         // a line end in the terminator read mode
    kBlockEndInput = 3,        // end of input, or a name code
};

// Codes that stand on their own: a name code, reset, articulation, beep or tone makes a
// chunk of its own, without text, and that chunk's summary says which code it was.
inline bool markerIsStandalone(int32_t type) {
    return type == kMarkerName || type == kMarkerReset || type == kMarkerArticulation || type == kMarkerBeep ||
           type == kMarkerTone;
}

// Quote, part-of-speech and P-value codes become the engine's sequences in the text after
// them; a chunk without text has nowhere to put them.
inline bool markerIsTextSequence(int32_t type) {
    return type == kMarkerQuote || type == kMarkerPartOfSpeech || type == kMarkerPValue;
}

// The marker type's name as the command-line host and test failures print it.
const char *markerTypeName(int32_t type);

struct Marker {
    int32_t type;
    uint32_t inStart;
    uint32_t inLength;
    uint32_t outStart;
    uint32_t outLength;
    int32_t value;
    char *name;        // type 1 only: the identifier, owned by the marker, or null
    Marker *next;
};

struct MarkerList {
    Marker *head;
    Marker *tail;
};

// A new marker, not linked anywhere. Inline, like the append: the scanner makes one for
// nearly every word.
inline Marker *markerCreate(const HostResources &res, int32_t type, uint32_t inStart, uint32_t inLength,
                            uint32_t outStart, uint32_t outLength, int32_t value) {
    auto *marker = static_cast<Marker *>(hostAllocate(res, sizeof(Marker)));
    if (marker) *marker = Marker{type, inStart, inLength, outStart, outLength, value, nullptr, nullptr};
    return marker;
}
// Appends a marker; null when it cannot be allocated, and the list is then unchanged.
inline Marker *markerAppend(const HostResources &res, MarkerList &list, int32_t type, uint32_t inStart,
                            uint32_t inLength, uint32_t outStart, uint32_t outLength, int32_t value) {
    Marker *marker = markerCreate(res, type, inStart, inLength, outStart, outLength, value);
    if (!marker) return nullptr;
    if (list.tail) list.tail->next = marker;
    else list.head = marker;
    list.tail = marker;
    return marker;
}
void markerRelease(const HostResources &res, Marker *marker);
void markerListReleaseAll(const HostResources &res, MarkerList &list);
void markerReleaseChain(const HostResources &res, Marker *first);
// Links `other` behind `list` and leaves `other` empty.
void markerListSplice(MarkerList &list, MarkerList &other);
// Unlinks `marker` (which must be in the list), mending head and tail.
void markerListUnlink(MarkerList &list, Marker *marker);
bool markerListEmpty(const MarkerList &list);
