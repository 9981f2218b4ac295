/* SPDX-License-Identifier: MIT */
// The engine's in-text control sequences and the rules that pick them, shared by the
// pass that writes them and by the chunker, which measures what they will add before it
// cuts a chunk.
#pragma once

#include <cstdint>

#include "common/markers.h"

inline constexpr uint8_t kTextModeSequence[] = {0x20, 0x11, 0x2F, 0x20};
inline constexpr uint8_t kVerbatimPlusSequence[] = {0x20, 0x11, 0x2F, 0x2B, 0x20};   // kind 2
inline constexpr uint8_t kVerbatimTildeSequence[] = {0x11, 0x2F, 0x7E};              // kind 3: no blanks
inline constexpr uint8_t kQuoteSequence[] = {0x20, 0x11, 0x22, 0x20};
inline constexpr uint8_t kSpellSequence[] = {0x20, 0x0F, 0x53, 0x20};
inline constexpr uint8_t kPronunciationSequence[] = {0x20, 0x0F, 0x41, 0x20};
constexpr uint32_t kCodeSequenceLength = 5;   // part of speech and P value: 20 11 letter value 20
constexpr uint8_t kPartOfSpeechSequenceLetter = 0x40;   // then the part-of-speech letter
constexpr uint8_t kPValueSequenceLetter = 0x50;         // then the value as a digit

// Spell and pronunciation mode share the engine's SI switch: spell mode cannot open while
// pronunciation mode is open, so opening spell closes pronunciation first ("waiting") and
// closing spell reopens it; a pronunciation switch inside spell mode only changes what
// closing spell will do. The markers alternate on and off within a chunk, so their
// values are not consulted.
struct SwitchState {
    bool spellOpen = false;
    bool pronunciationOpen = false;
    bool pronunciationWaiting = false;
};

enum SwitchOutput { kNothing, kSpell, kPronunciation, kPronunciationThenSpell, kSpellThenPronunciation };

inline SwitchOutput onSpellSwitch(SwitchState &s) {
    if (!s.spellOpen) {
        bool closePronunciation = s.pronunciationOpen;
        s = SwitchState{true, false, closePronunciation};
        return closePronunciation ? kPronunciationThenSpell : kSpell;
    }
    bool reopenPronunciation = s.pronunciationWaiting;
    s = SwitchState{false, reopenPronunciation, false};
    return reopenPronunciation ? kSpellThenPronunciation : kSpell;
}

inline SwitchOutput onPronunciationSwitch(SwitchState &s) {
    if (!s.spellOpen) {
        s.pronunciationOpen = !s.pronunciationOpen;
        return kPronunciation;
    }
    if (s.pronunciationWaiting) s = SwitchState{true, false, false};
    else s = SwitchState{true, true, true};
    return kNothing;
}

inline uint32_t switchOutputLength(SwitchOutput output) {
    switch (output) {
    case kSpell: return sizeof kSpellSequence;
    case kPronunciation: return sizeof kPronunciationSequence;
    case kPronunciationThenSpell:
    case kSpellThenPronunciation: return sizeof kSpellSequence + sizeof kPronunciationSequence;
    default: return 0;
    }
}

// A value-0 marker closes a region and repeats the kind of the one it closes, as far as
// this chunk has seen it opened.
inline int32_t textModeKind(int32_t value, int32_t &lastKind) {
    int32_t kind = value != 0 ? value : lastKind;
    if (value != 0) lastKind = value;
    return kind;
}

inline uint32_t textModeSequenceLength(int32_t kind) {
    if (kind == 2) return sizeof kVerbatimPlusSequence;
    if (kind == 3) return sizeof kVerbatimTildeSequence;
    return sizeof kTextModeSequence;
}

// What the two per-chunk passes will make of a chunk, counted without making it:
// character conversion's expansions outside text-mode regions, and the control sequences
// of the chunk's markers with the closing ones at its end. Feed it the chunk's markers and
// bytes in order, each position's markers before its byte.
class FinishedSize {
public:
    void marker(const Marker &m) {
        switch (m.type) {
        case kMarkerTextMode:
            inRegion_ = !inRegion_;
            bytes_ += textModeSequenceLength(textModeKind(m.value, lastKind_));
            break;
        case kMarkerQuote: bytes_ += sizeof kQuoteSequence; break;
        case kMarkerPartOfSpeech:
        case kMarkerPValue: bytes_ += kCodeSequenceLength; break;
        case kMarkerSpell: bytes_ += switchOutputLength(onSpellSwitch(switches_)); break;
        case kMarkerPronunciation: bytes_ += switchOutputLength(onPronunciationSwitch(switches_)); break;
        default: break;
        }
    }
    // `growth` is what conversion adds to the byte outside regions (conversionGrowth).
    void byte(uint32_t growth) { bytes_ += 1 + (inRegion_ ? 0 : growth); }
    uint32_t withoutClosing() const { return bytes_; }
    // The chunk so far, with the sequences that would close its modes if it ended here.
    uint32_t length() const {
        return bytes_ + (switches_.spellOpen ? sizeof kSpellSequence : 0) +
               (switches_.pronunciationOpen ? sizeof kPronunciationSequence : 0);
    }

private:
    uint32_t bytes_ = 0;
    bool inRegion_ = false;
    int32_t lastKind_ = 0;
    SwitchState switches_;
};
