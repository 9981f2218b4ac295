// SPDX-License-Identifier: MIT
// Turns a chunk's markers into the tag list the host receives: a summary tag first (what
// the chunk is, the speaker, where it lies), then the word runs, voice settings, waits,
// pauses and bookmarks in text order. The summary is built last and put in front, since
// the speaker is known only once the walk has passed it.
#include "postproc/postproc.h"

namespace {

constexpr uint32_t kTextChunkSummary = 0x00000101;

// The engine numbers the character styles differently from the tag values.
constexpr int32_t kStyleCodes[] = {0, 1, 5, 6, 8, 2, 4, 7, 3};

// A style the engine has no code for says nothing, rather than "normal".
bool styleHasCode(int32_t value) { return value >= 0 && value < int32_t(sizeof kStyleCodes / sizeof *kStyleCodes); }

uint32_t digitOf(int32_t value) { return 0x30u + uint32_t(value); }
uint32_t voiceValue(uint32_t high, uint32_t kind) { return high * 65536u + kind; }

void setByte(uint32_t &word, int index, uint32_t byte) {
    uint32_t shift = uint32_t(index) * 8;
    word = (word & ~(0xFFu << shift)) | ((byte & 0xFFu) << shift);
}

void copyOutputSpan(TagNode *tag, const Marker *m) {
    tag->outStart = int32_t(m->outStart);
    tag->outLength = int32_t(m->outLength);
}

// The tag a marker of an ordinary type gives: 0 built, -2 held back or none, -1 failed.
int32_t appendMarkerTag(TagQueue &queue, const Marker *m) {
    int32_t in = int32_t(m->inStart), inLength = int32_t(m->inLength);
    uint32_t v = uint32_t(m->value);
    int32_t result;
    switch (m->type) {
    case kMarkerWordRun: result = tagQueueAppend(queue, VM_TAG_WORD_RUN, in, inLength, int32_t(digitOf(m->value))); break;
    case kMarkerRate: result = tagQueueAppendValueTag(queue, in, inLength, int32_t(voiceValue(digitOf(m->value), 4))); break;
    case kMarkerPitch: result = tagQueueAppendValueTag(queue, in, inLength, int32_t(voiceValue(digitOf(m->value), 2))); break;
    case kMarkerVolume: result = tagQueueAppendValueTag(queue, in, inLength, int32_t(voiceValue(v, 1))); break;
    case kMarkerSValue: result = tagQueueAppendValueTag(queue, in, inLength, int32_t(voiceValue(digitOf(m->value), 8))); break;
    case kMarkerStyle:
        if (!styleHasCode(m->value)) return -2;
        result = tagQueueAppendValueTag(queue, in, inLength, int32_t(voiceValue(uint32_t(kStyleCodes[m->value]), 0x10)));
        break;
    case kMarkerWait: result = tagQueueAppend(queue, VM_TAG_WAIT, in, inLength, int32_t(digitOf(m->value))); break;
    case kMarkerPause: result = tagQueueAppend(queue, VM_TAG_PAUSE, in, inLength, m->value); break;
    case kMarkerBookmark: result = tagQueueAppend(queue, VM_TAG_BOOKMARK, in, inLength, m->value); break;
    default: return -2;
    }
    if (result == 0) copyOutputSpan(queue.tail, m);
    return result;
}

}  // namespace

bool markerGivesTag(const Marker &m, uint32_t mask) {
    int32_t type = 0;
    switch (m.type) {
    case kMarkerWordRun: type = VM_TAG_WORD_RUN; break;
    case kMarkerRate: case kMarkerPitch: case kMarkerVolume: case kMarkerSValue: type = VM_TAG_PROSODY; break;
    case kMarkerStyle: type = styleHasCode(m.value) ? VM_TAG_PROSODY : 0; break;
    case kMarkerWait: type = VM_TAG_WAIT; break;
    case kMarkerPause: type = VM_TAG_PAUSE; break;
    case kMarkerBookmark: type = VM_TAG_BOOKMARK; break;
    default: break;
    }
    return (uint32_t(type) & mask) != 0;
}

namespace {

// A standalone marker makes the chunk what it is: its kind, and for beeps and tones the
// digit, in the summary's two low bytes.
void describeStandalone(uint32_t &summary, const Marker *m) {
    uint32_t low = uint32_t(m->value) & 0xFF;
    switch (m->type) {
    case kMarkerName: setByte(summary, 0, 0x02); break;
    case kMarkerReset: setByte(summary, 0, 0x80); setByte(summary, 1, 0); break;
    case kMarkerArticulation: setByte(summary, 0, 0x40); break;
    case kMarkerBeep: setByte(summary, 0, 0x10); setByte(summary, 1, 0x30 + low); break;
    default:   // tone: one lower-case hexadecimal digit
        setByte(summary, 0, 0x20);
        setByte(summary, 1, m->value >= 0 && m->value < 10 ? 0x30 + low : 0x57 + low);
        break;
    }
}

void noteSpeaker(uint32_t &summary, const Marker *m) {
    uint32_t letter = uint32_t(m->value) >> 16;
    if (letter == 1 || letter == 2) setByte(summary, 2, letter);
    setByte(summary, 3, uint32_t(m->value) & 0xFF);
}

// What the summary describes: the block-start marker, or the standalone marker that makes
// the chunk what it is; null when the list holds neither.
const Marker *summaryMarker(const Marker *markers) {
    for (const Marker *m = markers; m; m = m->next)
        if (m->type == kMarkerBlockStart || markerIsStandalone(m->type)) return m;
    return nullptr;
}

}  // namespace

// A chunk holds at most one standalone code, and the markers that share its place may
// follow it (the codes written after a name code, say). The summary is the standalone
// code's as far as the walk has come; the markers after it still give their tags, so that
// a pause or bookmark written there reaches the host.
//
// The summary's record is allocated before any other, and filled in at the end: a host
// that refuses a tag then gets a list that still starts with its summary, or no list at
// all. After a refused tag no other is asked for, but the walk goes on for the summary.
int32_t buildTagList(Marker *markers, TagQueue &queue) {
    // Without a block-start or standalone marker there is nothing for the summary to describe.
    if (!summaryMarker(markers)) return -1;
    if (tagQueuePrependSummary(queue, 0, 0, 0) != 0) return -1;
    TagNode *summaryTag = queue.head;
    uint32_t summary = 0;
    const Marker *described = nullptr;   // what the summary's spans come from
    bool standalone = false;
    bool refused = false;
    for (Marker *m = markers; m; m = m->next) {
        if (standalone) {
            if (!refused && appendMarkerTag(queue, m) == -1) refused = true;
        } else if (m->type == kMarkerBlockStart) {
            summary = kTextChunkSummary;
            described = m;
        } else if (m->type == kMarkerSpeaker) {
            noteSpeaker(summary, m);
        } else if (markerIsStandalone(m->type)) {
            describeStandalone(summary, m);
            described = m;
            standalone = true;
        } else if (!refused && appendMarkerTag(queue, m) == -1) {
            refused = true;
        }
    }
    summaryTag->inStart = int32_t(described->inStart);
    summaryTag->inLength = int32_t(described->inLength);
    summaryTag->value = int32_t(summary);
    copyOutputSpan(summaryTag, described);
    return refused ? -1 : 0;
}
