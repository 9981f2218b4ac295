// SPDX-License-Identifier: MIT
// The message exchange: one chunk per stdGetMessage, made by running the scanner when the
// pending block is used up and then the output stages in order.
#include <cstring>

#include "interface/preproc_instance.h"
#include "postproc/sequence_rules.h"

namespace {

// Driver results.
constexpr int32_t kDriverChunk = 0;        // a chunk was made
constexpr int32_t kDriverLastTags = 1;     // no more text; the last tags were made
constexpr int32_t kDriverPaused = 2;       // the input had nothing for now
constexpr int32_t kDriverFailed = -1;
constexpr int32_t kDriverEnd = -3;         // no more text and nothing left to deliver

// The output stages of a chunk that has text, in order.
int32_t (*const kChunkStages[])(ChunkBuffers &, Marker *) = {convertChunkQuickly, insertControlSequences};

bool pendingUsedUp(const PendingBlock &pending) {
    return !pending.text || pending.text[pending.offset] == '\0';
}

// The finished chunk's bytes; its NUL takes the buffer's last byte.
constexpr uint32_t kFinishedLimit = kMessageBufferSize - 1u;

}  // namespace

int32_t PreprocInstance::getMessage(MessageBlock *block, TagNode **tags) {
    switch (state_) {
    case kStateIncomplete: return VM_NO_RESOURCES;
    case kStateFailed: return VM_INVALID;
    case kStateEnded:
        // As every other end of a text: the host finds no list where it may look for one.
        if (tags) *tags = nullptr;
        // The last chunk lost a tag: the host hears of it before the end.
        if (refusals_ != 0) return reportFailure();
        flush();
        state_ = kStateReady;
        return VM_END_OF_TEXT;
    default: break;
    }
    if (!block || !tags) return VM_INVALID;
    if (state_ == kStateReady) {
        startText(true);
        state_ = kStateText;
    }
    return exchange(*block, tags);
}

int32_t PreprocInstance::exchange(MessageBlock &block, TagNode **tags) {
    *tags = nullptr;
    if (block.slots < 2) return VM_INVALID;
    // Memory refused since the last report left something out of what the host got or
    // would get (a chunk that went out without some of its tags, a block scanned without
    // some of its text or codes): this call says so, and drops what is pending.
    if (refusals_ != 0) return reportFailure();
    bool supplied[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        MessageSlot &slot = block.slot[i];
        if (slot.buffer) {
            if (slot.size < int32_t(kMessageBufferSize)) return VM_BUFFER_FAILED;
            continue;
        }
        // A refusal here is reported at once, by -8, and changes nothing else.
        slot.buffer = hostAllocate(quietly(resources_), kMessageBufferSize, VM_KIND_MESSAGE_BUFFER);
        if (!slot.buffer) return VM_BUFFER_FAILED;
        slot.size = kMessageBufferSize;
        block.attached++;
        supplied[i] = true;
    }

    ChunkBuffers chunk{static_cast<uint8_t *>(block.slot[0].buffer), static_cast<uint8_t *>(block.slot[1].buffer),
                       2, kMessageBufferSize, 1, 0};
    int32_t result;
    switch (runDriver(chunk, tags)) {
    case kDriverChunk: result = VM_OK; break;
    case kDriverLastTags: state_ = kStateEnded; result = VM_OK; break;
    case kDriverPaused: result = VM_NO_TEXT_YET; break;
    case kDriverEnd:
        // The end is no end if memory was refused on the way: what went missing is reported.
        if (refusals_ != 0) return reportFailure();
        flush();
        state_ = kStateReady;
        return VM_END_OF_TEXT;
    default:
        return reportFailure();
    }

    int32_t length = result == VM_OK ? chunkLength(chunk) : 0;
    block.slot[0].size = length;
    block.slot[1].size = length;
    if (length == 0) {
        for (int i = 0; i < 2; ++i) {
            if (!supplied[i]) continue;
            hostRelease(resources_, block.slot[i].buffer);
            block.slot[i].buffer = nullptr;
            block.attached--;
        }
    }
    return result;
}

// A failure inside: everything pending is dropped, and counted refusals are reported by
// this result. The state stays as it is.
int32_t PreprocInstance::reportFailure() {
    refusals_ = 0;
    flush();
    return VM_INVALID;
}

int32_t PreprocInstance::runDriver(ChunkBuffers &chunk, TagNode **tags) {
    // Whatever comes of this call, the host finds a NUL-terminated text and attribute bytes
    // that count its tags, never the bytes its buffers held before.
    chunk.text[0] = 0;
    std::memset(chunk.attributes, 0, kMessageBufferSize);
    TextBuffer *text = textBufferCreate(resources_);
    if (!text) return kDriverFailed;
    int32_t result = kDriverChunk;
    bool scanAgain = false;
    bool pieceOut = false;   // this call's chunk is a piece of an empty block's markers
    if (leftoverWaiting()) {
        result = deliverLeftoverPiece(chunk, tags, scanAgain);
        pieceOut = !scanAgain;
    } else {
        scanAgain = pendingUsedUp(pending_) && markerListEmpty(pending_.markers);
    }
    while (scanAgain) {
        scanAgain = false;
        result = scanNextBlock(*text);
        if (result != kDriverEnd) break;
        result = deliverLeftoverPiece(chunk, tags, scanAgain);
        pieceOut = !scanAgain;
    }

    Marker *chunkMarkers = nullptr;
    if (result == kDriverChunk && !pieceOut) {
        result = cutChunk(chunk, chunkMarkers);
        if (result == kDriverChunk) result = finishChunk(chunk, chunkMarkers, tags);
    }
    textBufferDestroy(resources_, &text);
    markerReleaseChain(resources_, chunkMarkers);
    return result;
}

// Scans one block into the pending block. kDriverEnd for an empty block, whose markers
// then wait in the pending block without a text.
int32_t PreprocInstance::scanNextBlock(TextBuffer &text) {
    hostRelease(resources_, pending_.text);
    pending_.text = nullptr;
    pending_.offset = 0;
    pendingLength_ = 0;
    ScanTarget target{&text, &pending_.markers};
    int scanned = scanner_.scanBlock(target);
    if (scanned == kScanInputPending) return kDriverPaused;
    if (textBufferIsEmpty(text)) return kDriverEnd;
    if (markerListEmpty(pending_.markers)) return kDriverFailed;

    // Every marker must fall on a character: pad with spaces up to the last one.
    uint16_t span = uint16_t(pending_.markers.tail->outStart - pending_.markers.head->outStart + 1);
    while (textBufferRemaining(text) < span)
        if (!textBufferAppend(resources_, text, " ", 1)) return kDriverFailed;

    uint32_t length = textBufferRemaining(text);
    pending_.text = static_cast<char *>(hostAllocate(resources_, length + 1));
    if (!pending_.text) return kDriverFailed;
    textBufferReadOut(text, pending_.text, length);
    pending_.text[length] = '\0';
    pending_.offset = 0;
    expandSpellRegions(pending_, resources_);
    pendingLength_ = uint32_t(std::strlen(pending_.text));
    return kDriverChunk;
}

// An empty block's markers, after its first, wait in the pending block without a text
// until every piece of them has gone out.
bool PreprocInstance::leftoverWaiting() const {
    return !pending_.text && pending_.markers.head && pending_.markers.head->next;
}

// Where the next piece of left-over markers ends: at the first standalone code when
// another follows it, so that each code is a chunk of its own with the markers written
// before it; otherwise at the last marker, so that the markers after the last code go out
// with it rather than on their own. A run of quote, part-of-speech and P-value markers is
// a piece of its own, whose chunk is their sequences: as many as fit the buffer, the rest
// in the next piece, as the chunker cuts such a run before a word.
static Marker *leftoverPieceEnd(Marker *from) {
    Marker *last = from;
    if (markerIsTextSequence(from->type)) {
        FinishedSize size;
        size.marker(*from);
        while (last->next && markerIsTextSequence(last->next->type)) {
            FinishedSize trial = size;
            trial.marker(*last->next);
            if (trial.length() > kFinishedLimit) break;
            size = trial;
            last = last->next;
        }
        return last;
    }
    Marker *standalone = nullptr;
    for (Marker *m = from; m; m = m->next) {
        if (markerIsTextSequence(m->type)) return last;
        last = m;
        if (!markerIsStandalone(m->type)) continue;
        if (standalone) return standalone;
        standalone = m;
    }
    return last;
}

// Whether a piece of left-over markers gives the host anything: a standalone code, the
// sequences of a run, or a tag the mask lets through. A piece of mode switches alone (a
// text mode closed around no text, say) gives nothing and makes no message.
static bool pieceGivesAnything(const Marker *piece, uint32_t mask) {
    for (const Marker *m = piece; m; m = m->next)
        if (markerIsStandalone(m->type) || markerIsTextSequence(m->type) || markerGivesTag(*m, mask)) return true;
    return false;
}

static bool holdsStandalone(const Marker *piece) {
    for (const Marker *m = piece; m; m = m->next)
        if (markerIsStandalone(m->type)) return true;
    return false;
}

// The markers left without text (at the end of the text, or of an empty block): all but
// the first go out, piece by piece, as empty chunks, one standalone code per chunk, unless
// a name or articulation gives the chunk text. Each goes out headed by its summary: a
// standalone code's, or else that of an empty text chunk which covers the piece's input.
// `delivered` says whether this call's chunk is such a piece; pieces that give nothing
// are passed over. kDriverFailed when the piece's block-start marker was refused, or
// memory was refused before its tags were made.
int32_t PreprocInstance::deliverLeftoverMarkers(ChunkBuffers &chunk, TagNode **tags, bool &delivered) {
    delivered = false;
    Marker *first = pending_.markers.head;
    while (first && first->next) {
        Marker *piece = first->next;
        Marker *end = leftoverPieceEnd(piece);
        first->next = end->next;
        end->next = nullptr;
        if (!first->next) pending_.markers.tail = first;
        if (!pieceGivesAnything(piece, modes_->tagMask)) {
            markerReleaseChain(resources_, piece);
            continue;
        }
        // A standalone code's piece has its summary; any other is an empty text chunk.
        Marker *head = piece;
        if (!holdsStandalone(piece)) {
            uint32_t inEnd = end->inStart + end->inLength;
            head = markerCreate(resources_, kMarkerBlockStart, piece->inStart, inEnd - piece->inStart, piece->outStart,
                                0, first->value);
            if (!head) {
                markerReleaseChain(resources_, piece);
                return kDriverFailed;
            }
            head->next = piece;
        }
        // With a block-start marker first, insertion writes a run's sequences as the
        // chunk's text; without it, a name or articulation gives the chunk its text.
        insertControlSequences(chunk, markerIsTextSequence(piece->type) ? head : piece);
        int32_t result = finishTags(chunk, head, tags);
        markerReleaseChain(resources_, head);
        delivered = result == kDriverChunk;
        return result;
    }
    return kDriverChunk;
}

// Delivers the next piece of an empty block's markers and says what comes of it. An empty
// block in the middle of the text (a sentence that was only a dropped word, or one the
// host's look-up replaced by nothing) is not the end: its markers go out as empty chunks,
// or the next block follows at once (`scanAgain`). Only the end of the input ends the
// text.
int32_t PreprocInstance::deliverLeftoverPiece(ChunkBuffers &chunk, TagNode **tags, bool &scanAgain) {
    bool delivered = false;
    if (deliverLeftoverMarkers(chunk, tags, delivered) != kDriverChunk) return kDriverFailed;
    if (delivered && leftoverWaiting()) return kDriverChunk;
    if (scanner_.endedInput()) return delivered ? kDriverLastTags : kDriverEnd;
    markerListReleaseAll(resources_, pending_.markers);
    scanAgain = !delivered;
    return kDriverChunk;
}

// The tag list of a chunk, and the attribute bytes that count its tags by position. A
// chunk goes out only with its summary first: when memory was refused on the way to it,
// or the summary itself is refused, the call fails instead, before the host owns any tag.
// A tag refused after the summary leaves the chunk without it; the next call reports that.
int32_t PreprocInstance::finishTags(ChunkBuffers &chunk, Marker *markers, TagNode **tags) {
    // A chunk that fails goes out with its markers counted, as the passes left them.
    if (refusals_ != 0) {
        countUncounted(chunk);
        return kDriverFailed;
    }
    TagQueue queue = tagQueueMake(modes_->tagMask, hostCallback<AllocateTagFn>(resources_, VM_SLOT_ALLOCATE_TAG),
                                  resources_.userData[VM_SLOT_ALLOCATE_TAG]);
    if (buildTagList(markers, queue) != 0) {
        if (!queue.head) {
            countUncounted(chunk);
            return kDriverFailed;
        }
        ++refusals_;
    }
    // runDriver cleared all the attribute bytes. When no pass edited them, the markers'
    // counts were never written, and the bytes are all zero still. Otherwise only the
    // chunk's own markers were counted, and the stages moved those counts inside the chunk
    // (its end position included). So only the bytes up to the chunk's end, or up to a
    // marker that lies behind it, can hold a count: a chunk of a few bytes need not clear
    // 1280. (A marker placed before the first one counts nowhere, like one beyond the
    // buffer.)
    if (chunk.uncounted) {
        chunk.uncounted = nullptr;
    } else {
        uint32_t counted = chunkLength(chunk) + 1u;
        for (const Marker *m = markers; m && counted < kMessageBufferSize; m = m->next) {
            uint32_t at = m->outStart - markers->outStart;
            if (at >= counted) counted = at < kMessageBufferSize ? at + 1u : kMessageBufferSize;
        }
        std::memset(chunk.attributes, 0, counted < kMessageBufferSize ? counted : kMessageBufferSize);
    }
    for (TagNode *tag = queue.head; tag; tag = tag->next)
        countAt(chunk.attributes, uint32_t(tag->outStart) - uint32_t(queue.head->outStart));
    *tags = queue.head;
    return kDriverChunk;
}

int32_t PreprocInstance::cutChunk(ChunkBuffers &chunk, Marker *&chunkMarkers) {
    const char *text = pending_.text ? pending_.text + pending_.offset : "";
    uint32_t remaining = pending_.text ? pendingLength_ - pending_.offset : 0;
    ChunkCut cut{0, nullptr};
    if (cutNextChunkOf(*modes_, text, remaining, pending_.markers, resources_, cut) != 0) {
        chunkMarkers = cut.markers;
        return kDriverFailed;
    }
    chunkMarkers = cut.markers;
    // The chunker's limits keep a chunk and its NUL inside the buffer; a chunk that would
    // not fit is refused rather than overrun.
    if (cut.length >= kMessageBufferSize) return kDriverFailed;
    std::memcpy(chunk.text, text, cut.length);
    chunk.text[cut.length] = '\0';
    chunk.first = 1;
    chunk.last = cut.length;
    // The attribute bytes are still all zero: runDriver cleared them, and nothing on the
    // way here counts a tag. Only the chunk's markers are to be counted in, when a pass
    // edits the bytes or the chunk fails.
    chunk.uncounted = chunkMarkers;
    pending_.offset = uint16_t(pending_.offset + cut.length);
    return kDriverChunk;
}

int32_t PreprocInstance::finishChunk(ChunkBuffers &chunk, Marker *chunkMarkers, TagNode **tags) {
    // Each stage's result is ignored: the chunk goes out with what the stages produced.
    for (auto stage : kChunkStages) stage(chunk, chunkMarkers);
    return finishTags(chunk, chunkMarkers, tags);
}
