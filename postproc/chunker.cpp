// SPDX-License-Identifier: MIT
// Cuts the next chunk off the pending block. The read mode gives a chunk its natural size
// (a character, a word, or the rest of the block); break markers cut before them;
// standalone markers at the start make a chunk of their own; and a weighted length limit
// keeps a chunk short enough for the engine, preferring a cut after a clause mark, then
// after a blank. The modes in force at the cut are restated at the start of the remainder
// as new markers, so that every chunk can be read on its own.
//
// Positions inside the remaining text are relative to H, the block-start marker that
// heads the list and describes what is not yet delivered. They fit 16 bits because block
// texts never grow past a TextBuffer's limit; inside, they are computed as int32_t so
// that no expression near a limit wraps.
#include <cstring>

#include "common/fast_paths.h"
#include "postproc/postproc.h"
#include "postproc/sequence_rules.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kFirstLimit = 832;    // from here a clause mark and a blank end the chunk
constexpr uint32_t kSecondLimit = 896;   // from here any blank does
constexpr uint32_t kHardLimit = 960;     // here the chunk is cut, at a blank if possible

// Every byte weighs at least 1, so the limits above keep a chunk within this many bytes,
// except where bytes go unweighed (the last byte of a weighted segment that completes
// while looking for a clause mark). A chunk is never longer, whatever the markers are, so
// that it always fits the host's 1280-byte buffer with room for the control sequences.
constexpr int32_t kChunkByteLimit = 960;

// How far the marker walks need to look. A block may hold tens of thousands of markers,
// and each chunk walking them all would make long paragraphs cost their length squared.
// Inside one segment of the length count every byte weighs at least 1, so a segment
// longer than kSegmentReach always reaches the hard limit inside itself and ends the chunk
// where it would have with any later segment end; and a cut at or below kChunkByteLimit
// comes from a segment that starts below it. So a text-mode switch further than
// kSegmentReach into a segment, and a break marker beyond kBreakReach, cannot change a cut.
constexpr int32_t kSegmentReach = int32_t(kHardLimit) + 2;
constexpr int32_t kBreakReach = kChunkByteLimit + kSegmentReach;

bool isBlank(uint8_t c) { return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D; }
bool isClauseMark(uint8_t c) { return c == ',' || c == ':'; }

// Digits and the bytes an engine reads out as words weigh 25, every other byte 2. The
// weights are looked up, not searched for: every byte of every chunk is weighed.
struct WeightTable {
    uint8_t weight[256];
};

constexpr WeightTable makeWeightTable() {
    WeightTable table{};
    for (int c = 0; c < 256; ++c) table.weight[c] = 2;
    for (int c = '0'; c <= '9'; ++c) table.weight[c] = 25;
    for (const char *p = "()[]<>$%~+-/\\{}_"; *p; ++p) table.weight[uint8_t(*p)] = 25;
    return table;
}

constexpr WeightTable kWeights = makeWeightTable();

uint32_t weightOf(uint8_t c) { return kWeights.weight[c]; }
constexpr uint32_t kHeaviest = 25;

// The break types as bits, one test per marker: every walk asks it of every marker.
constexpr uint32_t kBreakTypes = 1u << kMarkerName | 1u << kMarkerReadMode | 1u << kMarkerSValue | 1u << kMarkerSpeaker |
                                 1u << kMarkerWait | 1u << kMarkerReset | 1u << kMarkerStyle |
                                 1u << kMarkerArticulation | 1u << kMarkerBeep | 1u << kMarkerTone;
static_assert(kMarkerTypeCount <= 32, "the marker types fit the bits");

bool isBreakType(int32_t type) { return uint32_t(type) < 32 && (kBreakTypes >> uint32_t(type)) & 1u; }

// Shortens a span length without wrapping: a length never goes below 0.
uint32_t shrunk(uint32_t length, uint32_t by) { return by < length ? length - by : 0; }

// What one call works on: the remaining text and the list it came with, H first.
struct Remaining {
    const uint8_t *text;
    int32_t length;
    MarkerList &list;
    Marker *head;

    int32_t relative(const Marker *m) const { return int32_t(uint16_t(m->outStart - head->outStart)); }
    uint8_t at(int32_t i) const { return text[i]; }
};

// ---- Standalone chunk ----------------------------------------------------------------

// The first standalone marker in the run of markers that share H's position.
Marker *standaloneAtStart(const Remaining &r) {
    for (Marker *m = r.head->next; m && m->outStart == r.head->outStart; m = m->next)
        if (markerIsStandalone(m->type)) return m;
    return nullptr;
}

// Puts a new marker right after H, at H's position, with empty spans.
bool insertAfterHead(const HostResources &res, Remaining &r, int32_t type, int32_t value) {
    Marker *h = r.head;
    Marker *m = markerCreate(res, type, h->inStart, 0, h->outStart, 0, value);
    if (!m) return false;
    m->next = h->next;
    h->next = m;
    if (r.list.tail == h) r.list.tail = m;
    return true;
}

// Restates at the start of the remainder the modes in force at the cut, so that it
// reads as H, pronunciation, spell, text mode, then the markers that were already there.
int32_t carryModesOver(const ReadModeState &modes, const HostResources &res, Remaining &r) {
    int32_t status = 0;
    if (modes.textMode != 0 && !insertAfterHead(res, r, kMarkerTextMode, modes.textMode)) status = -1;
    if (modes.spell != 0 && !insertAfterHead(res, r, kMarkerSpell, modes.spell)) status = -1;
    if (modes.pronunciation != 0 && !insertAfterHead(res, r, kMarkerPronunciation, modes.pronunciation)) status = -1;
    return status;
}

// Takes the quote, part-of-speech and P-value markers out of the standalone chunk `chain`
// (which ends at O) and puts them right after H, at H's position, in their order: written
// just before a standalone code, they belong to the text after it.
void keepTextMarkers(Remaining &r, Marker *&chain, const Marker *o) {
    Marker *kept = nullptr;
    Marker *lastKept = nullptr;
    for (Marker **link = &chain; *link != o;) {
        Marker *m = *link;
        if (!markerIsTextSequence(m->type)) {
            link = &m->next;
            continue;
        }
        *link = m->next;
        m->outStart = r.head->outStart;
        m->next = nullptr;
        if (lastKept) lastKept->next = m;
        else kept = m;
        lastKept = m;
    }
    if (!kept) return;
    lastKept->next = r.head->next;
    if (r.list.tail == r.head) r.list.tail = lastKept;
    r.head->next = kept;
}

// The chunk is the markers from just after H up to O, without text. The markers before O
// may open a text-mode region (a block that starts inside one restates it so): that
// region goes on after O, so it is restated at the start of the remainder like the spell
// and pronunciation modes, or its text would be read outside it.
int32_t cutStandalone(ReadModeState &modes, const HostResources &res, Remaining &r, Marker *o, ChunkCut &cut) {
    Marker *h = r.head;
    modes.textMode = 0;
    modes.spell = 0;
    modes.pronunciation = 0;
    for (Marker *m = h; m != o; m = m->next) {
        if (m->type == kMarkerTextMode) modes.textMode = m->value;
        else if (m->type == kMarkerReadMode) modes.readMode = m->value;
        else if (m->type == kMarkerSpell) modes.spell = m->value;
        else if (m->type == kMarkerPronunciation) modes.pronunciation = m->value;
    }
    if (o->type == kMarkerReset) modes.readMode = kReadSentence;

    cut.length = 0;
    cut.markers = h->next;
    h->next = o->next;
    o->next = nullptr;
    if (r.list.tail == o) r.list.tail = h;

    uint32_t inEnd = o->inStart + o->inLength;
    h->inLength = shrunk(h->inLength, inEnd - h->inStart);
    h->inStart = inEnd;
    h->outLength = shrunk(h->outLength, o->outLength);
    h->outStart = o->outStart + o->outLength;
    keepTextMarkers(r, cut.markers, o);
    return carryModesOver(modes, res, r);
}

// ---- Start and natural end of a text chunk -------------------------------------------

int32_t leadingBlanks(const Remaining &r) {
    int32_t n = 0;
    while (n < r.length && isBlank(r.at(n))) ++n;
    return n;
}

// Read-mode and reset markers among the leading blanks decide this chunk's read mode, and
// the spell marker there whether it is spelled.
void applyLeadingMarkers(ReadModeState &modes, const Remaining &r, int32_t blanks) {
    modes.spell = 0;
    for (Marker *m = r.head; m && r.relative(m) <= blanks; m = m->next) {
        if (m->type == kMarkerReadMode) modes.readMode = m->value;
        else if (m->type == kMarkerReset) modes.readMode = kReadSentence;
        else if (m->type == kMarkerSpell) modes.spell = m->value;
    }
}

int32_t endOfWord(const Remaining &r, int32_t from) {
    int32_t i = from;
    while (i < r.length && !isBlank(r.at(i))) ++i;
    return i;
}

// Spell read mode: one character, or one spelled character (a name and its blank) when
// spell mode is on; inside a text-mode region the rest of the region.
int32_t spellModeEnd(const ReadModeState &modes, const Remaining &r, int32_t blanks) {
    int32_t opened = 0;
    int32_t nextSwitch = -1;
    for (Marker *m = r.head; m; m = m->next) {
        // Past the leading blanks no later marker changes the end outside a region, nor,
        // beyond kBreakReach, the cut inside one.
        if (r.relative(m) > blanks && (opened % 2 == 0 || r.relative(m) > kBreakReach)) break;
        if (m->type != kMarkerTextMode) continue;
        if (r.relative(m) <= blanks) {
            ++opened;
        } else {
            nextSwitch = r.relative(m);
            break;
        }
    }
    if (opened % 2 == 1) return nextSwitch >= 0 ? nextSwitch : r.length;
    if (modes.spell != 0) return endOfWord(r, blanks);
    return blanks < r.length ? blanks + 1 : blanks;
}

// Word read mode with spell mode on: up to the next word run, whose spelled characters
// the spell pass has already blank-separated.
int32_t secondWordRun(const Remaining &r) {
    int32_t seen = 0;
    for (Marker *m = r.head; m; m = m->next)
        if (m->type == kMarkerWordRun && ++seen == 2) return r.relative(m);
    return r.length;
}

int32_t naturalEnd(const ReadModeState &modes, const Remaining &r, int32_t blanks) {
    switch (modes.readMode) {
    case kReadSpell:
        return spellModeEnd(modes, r, blanks);
    case kReadWord:
        return modes.spell == 0 ? endOfWord(r, blanks) : secondWordRun(r);
    default:
        // Sentence, terminator, and any unknown mode: the rest of the block.
        return r.length;
    }
}

// The first run of markers after H's own run that holds a break marker ends the chunk.
int32_t cutAtBreakMarker(const Remaining &r, int32_t end) {
    Marker *m = r.head;
    while (m && m->outStart == r.head->outStart) m = m->next;
    for (; m; m = m->next) {
        int32_t at = r.relative(m);
        if (at >= end || at > kBreakReach) break;
        if (isBreakType(m->type)) return at;
    }
    return end;
}

// ---- Length limit --------------------------------------------------------------------

// The running count over the segments of one chunk. Phases: 0 below the first limit,
// 1 looking for a clause mark, 2 looking for a blank, 3 the hard limit reached.
struct LimitCount {
    uint32_t total = 0;
    int phase = 0;
};

// A segment outside text-mode regions, [from, to). True when it ends the chunk at `end`.
bool countWeighted(const Remaining &r, int32_t from, int32_t to, LimitCount &count, int32_t &end) {
    int32_t i = from;
    if (count.phase == 0) {
        if (fastPathsEnabled()) {
            const uint8_t *text = r.text;
#ifdef __SSE2__
            // Sixteen bytes at a time where all of them are letters, blanks, commas, stops or
            // bytes from 0x80 up, which weigh 2 each, while the sixteenth of them would still
            // be added below the limit.
            while (i + 16 <= to && count.total + 30 < kFirstLimit) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
                __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x40)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x5B)));
                __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x60)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x7B)));
                __m128i other = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8(','))),
                                             _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')), _mm_cmplt_epi8(v, _mm_setzero_si128())));
                if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(upper, lower), other)) != 0xFFFF) break;
                count.total += 32;
                i += 16;
            }
#endif
            // Eight bytes at a time while even eight of the heaviest cannot reach the limit:
            // the byte-by-byte loop below would add each of them too.
            while (i + 8 <= to && count.total + 8 * kHeaviest < kFirstLimit) {
                count.total += weightOf(text[i]) + weightOf(text[i + 1]) + weightOf(text[i + 2]) + weightOf(text[i + 3]) +
                               weightOf(text[i + 4]) + weightOf(text[i + 5]) + weightOf(text[i + 6]) +
                               weightOf(text[i + 7]);
                i += 8;
            }
        }
        while (i < to && count.total < kFirstLimit) count.total += weightOf(r.at(i++));
        if (count.total < kFirstLimit) return false;
        count.phase = 1;
    }
    if (count.phase == 1) {
        while (i < to - 1 && count.total < kSecondLimit) {
            if (isClauseMark(r.at(i)) && isBlank(r.at(i + 1))) break;
            count.total += weightOf(r.at(i++));
        }
        if (i < to - 1 && count.total < kSecondLimit) {
            end = i + 2;
            return true;
        }
        if (count.total < kSecondLimit) return false;   // the segment's last byte goes unweighed
        count.phase = 2;
    }
    while (i < to && count.total < kHardLimit && !isBlank(r.at(i))) count.total += weightOf(r.at(i++));
    if (i < to && count.total < kHardLimit) {
        end = i + 1;
        return true;
    }
    if (count.total < kHardLimit) return false;
    count.phase = 3;
    for (int32_t j = i - 1; j >= from + 1; --j) {
        if (isBlank(r.at(j))) {
            end = j + 1;
            return true;
        }
    }
    // No blank: give back bytes until the count is under the limit. The byte weighed back
    // is the one at i, the first not counted, as the engine's limits were tuned with.
    while (i > from && count.total >= kHardLimit) count.total -= weightOf(r.at(i--));
    end = i + 1;
    return true;
}

// A segment inside a text-mode region, [from, to): every byte counts 1.
bool countVerbatim(const Remaining &r, int32_t from, int32_t to, LimitCount &count, int32_t &end) {
    int32_t t = int32_t(count.total);
    int32_t i = from;
    if (count.phase == 0) {
        if (t + (to - from) < int32_t(kFirstLimit)) {
            count.total += uint32_t(to - from);
            return false;
        }
        count.phase = 1;
        i = from + int32_t(kFirstLimit) - t - 1;
    }
    if (count.phase == 1) {
        int32_t limit = from + int32_t(kSecondLimit) - t - 1;
        while (i < limit && i < to - 1) {
            if (isClauseMark(r.at(i)) && isBlank(r.at(i + 1))) break;
            ++i;
        }
        if (i < limit) {
            if (i < to - 1) {
                end = i + 2;
                return true;
            }
            count.total += uint32_t(to - from);
            return false;
        }
        count.phase = 2;
    }
    int32_t limit = from + int32_t(kHardLimit) - t - 1;
    while (i < limit && i < to && !isBlank(r.at(i))) ++i;
    // The hard limit falls on the byte at `limit`; when the segment ends before that byte,
    // its count stays below the limit and the segment is simply complete.
    if (i >= to) {
        count.total += uint32_t(to - from);
        return false;
    }
    if (i < limit) {
        end = i + 1;
        return true;
    }
    count.phase = 3;
    for (int32_t j = limit; j >= from + 1; --j) {
        if (isBlank(r.at(j))) {
            end = j + 1;
            return true;
        }
    }
    for (int32_t j = limit; j >= from + 1; --j) {
        if (r.at(j) == '[') {
            end = j;
            return true;
        }
        if (r.at(j) == ']') {
            end = j + 1;
            return true;
        }
    }
    end = from + int32_t(kHardLimit) - t;
    return true;
}

// From `m` on, the first text-mode marker, unless a marker beyond `end`, or too far into
// the segment that starts at `from` to matter, comes first.
Marker *nextTextModeSwitch(const Remaining &r, Marker *m, int32_t from, int32_t end) {
    for (; m; m = m->next) {
        if (m->type == kMarkerTextMode) return m;
        if (r.relative(m) > end || r.relative(m) > from + kSegmentReach) return nullptr;
    }
    return nullptr;
}

// The text before `end` is counted in segments divided at the text-mode markers in it;
// the carried text-mode value follows the markers passed. A segment never reaches past
// `end`: what lies beyond belongs to later chunks and must not move this cut.
int32_t applyLengthLimit(ReadModeState &modes, const Remaining &r, int32_t end) {
    modes.textMode = 0;
    LimitCount count;
    int32_t from = 0;
    Marker *boundary = nextTextModeSwitch(r, r.head, from, end);
    for (;;) {
        int32_t to = end;
        if (boundary && r.relative(boundary) < end) to = r.relative(boundary) > from ? r.relative(boundary) : from;
        int32_t cut = end;
        bool finished = modes.textMode == 0 ? countWeighted(r, from, to, count, cut)
                                            : countVerbatim(r, from, to, count, cut);
        if (finished) return cut;
        if (to >= end) return end;
        modes.textMode = boundary->value;
        from = to;
        boundary = nextTextModeSwitch(r, boundary->next, from, end);
    }
}

// The last resort when the rules above leave a chunk longer than kChunkByteLimit: cut
// after the last blank within the limit, else at the limit, and take the text mode from
// the text-mode markers that remain inside.
int32_t limitChunkBytes(ReadModeState &modes, const Remaining &r, int32_t end) {
    if (end <= kChunkByteLimit) return end;
    int32_t cut = kChunkByteLimit;
    for (int32_t j = kChunkByteLimit - 1; j >= 1; --j) {
        if (isBlank(r.at(j))) {
            cut = j + 1;
            break;
        }
    }
    modes.textMode = 0;
    for (Marker *m = r.head; m && r.relative(m) < cut; m = m->next)
        if (m->type == kMarkerTextMode) modes.textMode = m->value;
    return cut;
}

// ---- Room in the host's buffer -------------------------------------------------------

// The finished chunk's bytes; its NUL takes the buffer's last byte.
constexpr uint32_t kFinishedLimit = kMessageBufferSize - 1;
// The most that one marker's sequences take (spell then pronunciation); the closing
// sequences at a chunk's end take as much.
constexpr uint32_t kMostSequenceBytes = sizeof kSpellSequence + sizeof kPronunciationSequence;

struct FitCut {
    int32_t end;
    Marker *lastInside;   // a chunk of sequences alone: the last marker it takes; else null
};

// The carried text mode at a cut: that of the last text-mode marker before it.
int32_t textModeBefore(const Remaining &r, int32_t cut) {
    int32_t mode = 0;
    for (Marker *m = r.head; m && r.relative(m) < cut; m = m->next)
        if (m->type == kMarkerTextMode) mode = m->value;
    return mode;
}

// When even the first character does not fit with the sequences of the markers on it
// (hundreds of quote codes before a word), the chunk is as many of those markers as fit,
// without text; the rest wait at the same place for the next chunk.
FitCut sequencesAlone(ReadModeState &modes, const Remaining &r) {
    FinishedSize size;
    Marker *last = r.head;
    for (Marker *m = r.head; m && r.relative(m) == 0; m = m->next) {
        FinishedSize trial = size;
        trial.marker(*m);
        if (trial.length() > kFinishedLimit) break;
        size = trial;
        last = m;
    }
    // One marker's sequences always fit; take one so that every call makes progress.
    if (last == r.head && r.head->next) last = r.head->next;
    modes.textMode = 0;
    for (Marker *m = r.head; m; m = m->next) {
        if (m->type == kMarkerTextMode) modes.textMode = m->value;
        if (m == last) break;
    }
    return FitCut{0, last};
}

// Conversion and control-sequence insertion make a chunk longer than it was cut: "EUR" for
// each euro sign, the engine's sequences for quotes, parts of speech, text and spell
// modes. The chunk is cut so that it fits the host's buffer with all of that, after the
// last blank that fits where there is one, and the rest goes to the next chunk; a chunk
// never goes out with part of its sequences or expansions left out.
bool fitsWhateverItBecomes(const Remaining &r, int32_t end, uint32_t markers) {
    uint32_t sequences = kMostSequenceBytes * (markers + 1);
    if (3u * uint32_t(end) + sequences <= kFinishedLimit) return true;
    if (uint32_t(end) + sequences > kFinishedLimit) return false;
    // A long chunk: only the euro sign and the sharp s grow, by 2 at most.
    uint32_t growing = 0;
    for (int32_t p = 0; p < end; ++p) growing += r.at(p) == 0x80 || r.at(p) == 0xDF;
    return uint32_t(end) + 2u * growing + sequences <= kFinishedLimit;
}

FitCut fitFinishedChunk(ReadModeState &modes, const Remaining &r, int32_t end) {
    // Most chunks could not outgrow the buffer whatever their bytes and markers turn into:
    // a byte becomes at most 3 ("EUR"), a marker writes at most 8 (spell, then
    // pronunciation), and the closing sequences take at most 8 more. The walk below feeds
    // the markers before `end`, in list order up to the first at `end` or beyond.
    if (fastPathsEnabled()) {
        uint32_t markers = 0;
        for (const Marker *m = r.head; m && r.relative(m) < end; m = m->next) ++markers;
        if (fitsWhateverItBecomes(r, end, markers)) return FitCut{end, nullptr};
    }
    FinishedSize size;
    Marker *m = r.head;
    int32_t lastFit = 0, lastBlankFit = 0;
    for (int32_t p = 0; p < end; ++p) {
        for (; m && r.relative(m) <= p; m = m->next) size.marker(*m);
        size.byte(conversionGrowth(r.at(p)));
        if (size.length() <= kFinishedLimit) {
            lastFit = p + 1;
            if (isBlank(r.at(p))) lastBlankFit = p + 1;
        } else if (size.withoutClosing() > kFinishedLimit) {
            break;   // it only grows from here
        }
    }
    if (lastFit == end) return FitCut{end, nullptr};
    if (lastFit == 0) return sequencesAlone(modes, r);
    int32_t cut = lastBlankFit > 0 ? lastBlankFit : lastFit;
    modes.textMode = textModeBefore(r, cut);
    return FitCut{cut, nullptr};
}

// ---- Assembly ------------------------------------------------------------------------

// The input position at which the chunk ends. Output bytes after W stand for one input
// byte each, except in spell mode, where each spelled character ends with one blank.
uint32_t inputAtCut(const ReadModeState &modes, const Remaining &r, const Marker *w, int32_t end) {
    int32_t from = r.relative(w);
    if (modes.spell == 0) {
        uint32_t position = w->inStart + (w->type > kMarkerWordRun ? w->inLength : 0);
        return position + uint32_t(end - from);
    }
    uint32_t spaces = 0;
    for (int32_t i = from; i < end; ++i) spaces += r.at(i) == 0x20;
    return w->inStart + spaces;
}

void noteCarriedValue(ReadModeState &modes, const Marker *m) {
    if (m->type == kMarkerSpell) modes.spell = m->value;
    else if (m->type == kMarkerPronunciation) modes.pronunciation = m->value;
}

// `lastInside`, when set, is the chunk's last marker (a chunk of sequences alone, whose
// markers lie at its end position 0); otherwise the chunk takes the markers before `end`.
int32_t assemble(ReadModeState &modes, const HostResources &res, Remaining &r, int32_t end, Marker *lastInside,
                 ChunkCut &cut) {
    Marker *h = r.head;
    modes.spell = 0;
    modes.pronunciation = 0;
    Marker *w = h;
    while (w->next && (lastInside ? w != lastInside : r.relative(w->next) < end)) {
        w = w->next;
        noteCarriedValue(modes, w);
    }
    Marker *f = w->next;

    cut.length = uint16_t(end);
    // A chunk that takes all the remaining text takes all the markers too; by the
    // block's invariants none lies behind its text, and should one, the block still ends.
    if (end >= r.length) {
        cut.markers = h;
        r.list = MarkerList{nullptr, nullptr};
        return 0;
    }

    Marker *b = markerCreate(res, kMarkerBlockStart, h->inStart, 0, h->outStart, uint32_t(end), h->value);
    if (!b) {
        cut.length = 0;
        return -1;
    }
    // Output bytes stand for one input byte each only where the text is as the input wrote
    // it; a look-up reply longer than its word would put the cut past the input that made
    // the chunk, even past the end of the text, and the next chunk's span would then run
    // backwards. So the cut stays between H's input start and the next marker's (or H's
    // end).
    uint32_t inputEnd = f ? f->inStart : h->inStart + h->inLength;
    uint32_t inputCut = (f && r.relative(f) == end) ? f->inStart : inputAtCut(modes, r, w, end);
    if (inputCut > inputEnd) inputCut = inputEnd;
    b->inLength = inputCut > h->inStart ? inputCut - h->inStart : 0;
    b->next = w != h ? h->next : nullptr;
    Marker *chunkTail = w != h ? w : b;
    w->next = nullptr;
    h->next = f;
    if (!f) r.list.tail = h;
    cut.markers = b;

    h->inStart += b->inLength;
    h->inLength = shrunk(h->inLength, b->inLength);
    h->outStart += uint32_t(end);
    h->outLength = shrunk(h->outLength, uint32_t(end));

    int32_t status = 0;
    if (modes.textMode != 0 && f && end > 0) {
        // Close the region at the chunk's end; the remainder reopens it. (A chunk without
        // text has all its markers at its end position, which the insertion pass walks.)
        Marker *close = markerCreate(res, kMarkerTextMode, h->inStart, 0, h->outStart, 0, 0);
        if (close) chunkTail->next = close;
        else status = -1;
    }
    if (carryModesOver(modes, res, r) != 0) status = -1;
    return status;
}

// ---- The common chunk, in one walk ---------------------------------------------------

// A chunk whose natural end lies within kChunkByteLimit, with no break marker before that
// end and no text-mode switch up to it, needs none of the walks above but one: the break
// walk finds nothing, the length count has one segment, the byte limit does not cut, and
// the reaches never come into play. This walk tells whether the chunk is such a one,
// stopping where the text-mode walk would, and gathers on the way the spell and
// pronunciation values that assemble would note (those of the markers before `end`).
bool walkPlainChunk(const Remaining &r, int32_t end, int32_t &spell, int32_t &pronunciation, uint32_t &before) {
    const Marker *h = r.head;
    spell = 0;
    pronunciation = 0;
    before = 0;   // the markers from H on before the first at `end` or beyond, as the fitting counts them
    // H's own run, all at position 0: no break walk there. The carried values are those
    // of the markers after H before the first at `end` or beyond.
    const Marker *m = h;
    bool carrying = true;
    for (; m && m->outStart == h->outStart; m = m->next) {
        if (m->type == kMarkerTextMode) return false;
        if (carrying && r.relative(m) < end) ++before;
        if (m == h) continue;
        if (r.relative(m) >= end) carrying = false;
        else if (carrying && m->type == kMarkerSpell) spell = m->value;
        else if (carrying && m->type == kMarkerPronunciation) pronunciation = m->value;
    }
    // Then the break walk and the carried values go on up to the first marker at `end` or
    // beyond; only the text-mode walk looks further, up to the first beyond it.
    bool breaking = true;
    for (; m; m = m->next) {
        int32_t at = r.relative(m);
        if (at > end) break;
        int32_t type = m->type;
        if (type == kMarkerTextMode) return false;
        if (at >= end) {
            breaking = false;
            carrying = false;
            continue;
        }
        if (breaking && isBreakType(type)) return false;
        if (!carrying) continue;
        ++before;
        if (type == kMarkerSpell) spell = m->value;
        else if (type == kMarkerPronunciation) pronunciation = m->value;
    }
    return true;
}

// The common chunk cut as cutNextChunkOf would cut it; false when it is not one.
bool cutPlainChunk(ReadModeState &modes, const HostResources &res, Remaining &r, int32_t end, ChunkCut &cut,
                   int32_t &status) {
    int32_t spell = 0, pronunciation = 0;
    uint32_t before = 0;
    if (end > kChunkByteLimit || !walkPlainChunk(r, end, spell, pronunciation, before)) return false;
    int32_t natural = end;
    modes.textMode = 0;
    LimitCount count;
    int32_t limited = end;
    if (countWeighted(r, 0, end, count, limited)) end = limited;
    // The byte limit leaves an end within kChunkByteLimit as it is; the fitting comes next,
    // and its first test needs only the count this walk has made.
    FitCut fit{end, nullptr};
    if (end != natural || !fitsWhateverItBecomes(r, end, before)) fit = fitFinishedChunk(modes, r, end);
    if (fit.lastInside) {
        status = assemble(modes, res, r, 0, fit.lastInside, cut);
        return true;
    }
    end = fit.end;
    if (end < 1 && r.length > 0) end = 1;
    if (end >= r.length && end == natural) {
        // The chunk takes the rest of the block, as assemble gives it.
        modes.spell = spell;
        modes.pronunciation = pronunciation;
        cut.length = uint16_t(end);
        cut.markers = r.head;
        r.list = MarkerList{nullptr, nullptr};
        status = 0;
        return true;
    }
    status = assemble(modes, res, r, end, nullptr, cut);
    return true;
}

}  // namespace

int32_t cutNextChunk(ReadModeState &modes, const char *text, MarkerList &markers, const HostResources &res,
                     ChunkCut &cut) {
    return cutNextChunkOf(modes, text, std::strlen(text ? text : ""), markers, res, cut);
}

int32_t cutNextChunkOf(ReadModeState &modes, const char *text, size_t length, MarkerList &markers,
                       const HostResources &res, ChunkCut &cut) {
    cut = ChunkCut{0, nullptr};
    if (!markers.head) return -1;
    if (!text) length = 0;
    Remaining r{reinterpret_cast<const uint8_t *>(text ? text : ""), int32_t(length > 0xFFFF ? 0xFFFF : length),
                markers, markers.head};

    if (Marker *o = standaloneAtStart(r)) return cutStandalone(modes, res, r, o, cut);

    int32_t blanks = leadingBlanks(r);
    applyLeadingMarkers(modes, r, blanks);
    int32_t end = naturalEnd(modes, r, blanks);
    if (end > r.length) end = r.length;
    int32_t status = 0;
    if (fastPathsEnabled() && cutPlainChunk(modes, res, r, end, cut, status)) return status;
    end = cutAtBreakMarker(r, end);
    end = applyLengthLimit(modes, r, end);
    end = limitChunkBytes(modes, r, end);
    FitCut fit = fitFinishedChunk(modes, r, end);
    if (fit.lastInside) return assemble(modes, res, r, 0, fit.lastInside, cut);
    end = fit.end;
    // Whatever order the markers come in, a text chunk takes at least one byte, so every
    // call makes progress.
    if (end < 1 && r.length > 0) end = 1;
    return assemble(modes, res, r, end, nullptr, cut);
}
