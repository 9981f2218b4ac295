// SPDX-License-Identifier: MIT
// Writes the codes meant for the engine back into the chunk as the engine's own in-text
// control sequences (DC1 0x11 for text modes, quotes, parts of speech and P values; SI
// 0x0F for spell and pronunciation mode), each at its marker's position, and gives a
// chunk without text the text its name-code or articulation marker stands for. Runs after
// character conversion, so the sequences are never converted.
#include "common/fast_paths.h"
#include "postproc/chunk_edit.h"
#include "postproc/sequence_rules.h"

namespace {

struct Sequence {
    const uint8_t *bytes;
    uint32_t length;
};

template <size_t N>
constexpr Sequence sequenceOf(const uint8_t (&bytes)[N]) { return Sequence{bytes, uint32_t(N)}; }

class Insertion {
public:
    Insertion(ChunkBuffers &chunk, uint32_t length) : chunk_(chunk), capacity_(usableCapacity(chunk)), n_(length) {}

    uint32_t length() const { return n_; }
    uint32_t shift() const { return shift_; }

    // Inserts before the character at p and leaves p on that character again.
    bool insert(uint32_t &p, Sequence s) {
        if (n_ + s.length >= capacity_) return false;
        openGap(chunk_, n_, p, s.length);
        std::memcpy(chunk_.text + p, s.bytes, s.length);
        n_ += s.length;
        shift_ += s.length;
        p += s.length;
        return true;
    }

    bool insert(uint32_t &p, SwitchOutput output) {
        switch (output) {
        case kSpell: return insert(p, sequenceOf(kSpellSequence));
        case kPronunciation: return insert(p, sequenceOf(kPronunciationSequence));
        case kPronunciationThenSpell:
            return insert(p, sequenceOf(kPronunciationSequence)) && insert(p, sequenceOf(kSpellSequence));
        case kSpellThenPronunciation:
            return insert(p, sequenceOf(kSpellSequence)) && insert(p, sequenceOf(kPronunciationSequence));
        default: return true;
        }
    }

private:
    ChunkBuffers &chunk_;
    uint32_t capacity_;
    uint32_t n_;
    uint32_t shift_ = 0;
};

Sequence textModeSequence(int32_t value, int32_t &lastKind) {
    int32_t kind = textModeKind(value, lastKind);
    if (kind == 2) return sequenceOf(kVerbatimPlusSequence);
    if (kind == 3) return sequenceOf(kVerbatimTildeSequence);
    return sequenceOf(kTextModeSequence);
}

// A sequence that no longer fits is left out, and so is every later one; the chunk still
// goes out whole and consistent (its length, its NUL and the positions of its other
// markers agree), and the result says that something was left out.
int32_t insertIntoText(ChunkBuffers &chunk, Marker *markers, uint32_t length) {
    countUncounted(chunk);
    Insertion edit(chunk, length);
    SwitchState switches;
    int32_t lastKind = 0;
    uint8_t code[5] = {0x20, 0x11, 0, 0, 0x20};
    bool room = true;
    auto insert = [&](uint32_t &at, auto sequence) {
        if (room && !edit.insert(at, sequence)) room = false;
    };
    Marker *next = markers;
    const uint32_t base = markers ? markers->outStart : 0;
    // Past the list's last marker no byte has anything to insert or move. The length is
    // kept in a local, which the byte stores cannot touch.
    // A chunk of sequences alone, without text, has its markers at position 0.
    const uint32_t positions = length > 0 ? length : 1;
    for (uint32_t p = 0; next && p - edit.shift() < positions; ++p) {
        // The markers lie where the chunk's bytes were before this pass inserted any; the
        // insertions at one position move p and the shift alike.
        next = visitMarkersAt(p - edit.shift(), base, next, [&](Marker &m) {
            switch (m.type) {
            case kMarkerTextMode: insert(p, textModeSequence(m.value, lastKind)); break;
            case kMarkerQuote: insert(p, sequenceOf(kQuoteSequence)); break;
            case kMarkerPartOfSpeech:
                code[2] = kPartOfSpeechSequenceLetter;
                code[3] = uint8_t(m.value);
                insert(p, Sequence{code, kCodeSequenceLength});
                break;
            case kMarkerPValue:
                code[2] = kPValueSequenceLetter;
                code[3] = uint8_t(0x30 + uint8_t(m.value));
                insert(p, Sequence{code, kCodeSequenceLength});
                break;
            case kMarkerSpell: insert(p, onSpellSwitch(switches)); break;
            case kMarkerPronunciation: insert(p, onPronunciationSwitch(switches)); break;
            default: m.outStart += edit.shift(); break;
            }
        });
    }

    shiftMarkersFrom(next, edit.shift());
    // Each chunk closes the modes it opened; the chunker restates them in the next one.
    uint32_t end = edit.length();
    if (switches.spellOpen) insert(end, sequenceOf(kSpellSequence));
    if (switches.pronunciationOpen) insert(end, sequenceOf(kPronunciationSequence));
    chunk.last = uint16_t(edit.length());
    return room ? 0 : -1;
}

// Whether any marker of the list stands for a sequence in the text; most chunks hold
// only word runs, tags and the block start, and then the pass has nothing to do.
bool insertsAnything(uint32_t markerKinds) {
    constexpr uint32_t kInserting = 1u << kMarkerTextMode | 1u << kMarkerQuote | 1u << kMarkerPartOfSpeech |
                                    1u << kMarkerPValue | 1u << kMarkerSpell | 1u << kMarkerPronunciation;
    return (markerKinds & kInserting) != 0;
}

void setChunkText(ChunkBuffers &chunk, const uint8_t *bytes, uint32_t length) {
    countUncounted(chunk);
    std::memcpy(chunk.text, bytes, length);
    chunk.text[length] = 0;
    std::memset(chunk.attributes, 0, length + 1);
    chunk.last = uint16_t(length);
}

// A chunk without text says what its name-code or articulation marker stands for.
int32_t giveEmptyChunkText(ChunkBuffers &chunk, Marker *markers) {
    uint32_t capacity = usableCapacity(chunk);
    for (Marker *m = markers; m; m = m->next) {
        if (m->type == kMarkerName) {
            uint32_t length = 0;
            while (m->name && length < capacity && m->name[length] != 0) ++length;
            if (length == 0 || length >= capacity) return -1;
            setChunkText(chunk, reinterpret_cast<const uint8_t *>(m->name), length);
            return 0;
        }
        if (m->type == kMarkerArticulation) {
            if (capacity <= 2) return -1;
            const uint8_t text[2] = {0x41, uint8_t(m->value)};
            setChunkText(chunk, text, 2);
            return 0;
        }
    }
    return 0;
}

}  // namespace

int32_t insertControlSequences(ChunkBuffers &chunk, Marker *markers) {
    // The kinds of the markers, as the character conversion found them in this list.
    const bool kindsKept = markers && chunk.kindsOf == markers;
    chunk.kindsOf = nullptr;
    if (!chunk.text || !chunk.attributes) return -1;
    uint32_t length = chunkLength(chunk);
    if (length >= usableCapacity(chunk)) return -1;
    // A chunk the chunker cut starts with its block-start marker; one without text then
    // holds sequences alone. Other chunks without text are standalone codes or markers
    // left over without text.
    bool textChunk = markers && markers->type == kMarkerBlockStart;
    if (length == 0 && !textChunk) return giveEmptyChunkText(chunk, markers);
    if (fastPathsEnabled() && !insertsAnything(kindsKept ? chunk.kinds : markerKindsOf(markers))) {
        // Nothing is inserted, so nothing moves: the walk would only add a shift of 0.
        chunk.last = uint16_t(length);
        return 0;
    }
    return insertIntoText(chunk, markers, length);
}
