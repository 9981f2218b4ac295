// SPDX-License-Identifier: MIT
#include "markers.h"

// Names marker types and releases, joins and unlinks the singly linked lists of markers. A list
// keeps head and tail in step: both are null when it is empty.
static const char *const kMarkerTypeNames[kMarkerTypeCount] = {
    "none",  "name",  "block",   "word-run", "text-mode", "quote", "pos",   "read-mode",
    "rate",  "pitch", "volume",  "s-value",  "speaker",   "wait",  "reset", "p-value",
    "spell", "pron",  "style",   "articulation", "pause", "beep",  "tone",  "bookmark",
};

const char *markerTypeName(int32_t type) {
    // Valid types run from 1 to 23; 0, negatives and 24 upwards give "unknown".
    return type > 0 && type < kMarkerTypeCount ? kMarkerTypeNames[type] : "unknown";
}

void markerRelease(const HostResources &res, Marker *marker) {
    if (!marker) return;
    hostRelease(res, marker->name);
    hostRelease(res, marker);
}

void markerReleaseChain(const HostResources &res, Marker *first) {
    while (first) {
        // Read before the release, which frees the marker that holds it.
        Marker *next = first->next;
        markerRelease(res, first);
        first = next;
    }
}

void markerListReleaseAll(const HostResources &res, MarkerList &list) {
    markerReleaseChain(res, list.head);
    list = MarkerList{nullptr, nullptr};
}

void markerListSplice(MarkerList &list, MarkerList &other) {
    if (!other.head) return;
    if (list.tail) list.tail->next = other.head;
    else list.head = other.head;
    list.tail = other.tail;
    // Emptied so that the moved markers have one owner and are not released twice.
    other = MarkerList{nullptr, nullptr};
}

void markerListUnlink(MarkerList &list, Marker *marker) {
    Marker *before = nullptr;
    for (Marker *m = list.head; m && m != marker; m = m->next) before = m;
    if (before) before->next = marker->next;
    else if (list.head == marker) list.head = marker->next;
    else return;
    // Removing the last marker moves tail back to its predecessor, or to null when it was the only
    // one.
    if (list.tail == marker) list.tail = before;
    marker->next = nullptr;
}

bool markerListEmpty(const MarkerList &list) { return list.head == nullptr; }
