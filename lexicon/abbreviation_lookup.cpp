// SPDX-License-Identifier: MIT
// Is this word, final mark included, a known abbreviation? The scanner asks for every
// word ending in '.' or ':' and treats a hit as "this mark ends no sentence", unless the
// hit's flags say that the word ends sentences as often as it abbreviates.
#include "lexicon/lexicon_tables.h"

namespace {

constexpr int kOffsetMask = 0xFFFF;   // entry offsets are 16-bit

// Group starts are one byte each and are read as signed numbers, which is what limits a
// length to 128 entries. An end of 128 must still mean "up to entry 127", so the end is
// decremented as a byte before it is read signed: 0x80 - 1 is 127, 0 - 1 is -1.
int signedByte(uint8_t byte) { return byte < 0x80 ? int(byte) : int(byte) - 0x100; }

int readLittleEndian16(const uint8_t *bytes) { return bytes[0] | bytes[1] << 8; }

// The half of an entry's flags that applies to this key's first byte.
uint8_t flagsFor(uint8_t entryFlags, uint8_t firstByte) {
    return isCapitalLetter(firstByte) ? entryFlags & 0x0F : uint8_t(entryFlags >> kAbbreviationFlagsOfSmall);
}

// The entry's number over all lengths, or -1 on a miss.
int findEntry(const AbbreviationLexicon &lexicon, LexiconWorkArea &work, int first, int last) {
    const int length = keyLength(first, last, kAbbreviationKeyMax);
    if (length == 0 || !keyIsPrintable(work, first - 1, last - 1)) return -1;
    const uint8_t *key = reinterpret_cast<const uint8_t *>(work.text) + (first - 1);
    const int group = lexicon.groups[key[0]];
    if (group >= kAbbreviationGroups) return -1;   // kNoGroup

    const uint8_t *record = lexicon.lengthRecords + (length - 1) * kAbbreviationRecordBytes;
    const uint8_t *starts = record + kAbbreviationRecordStarts;
    const int shorter = readLittleEndian16(record);
    const int lo = signedByte(starts[group]);
    const int hi = signedByte(static_cast<uint8_t>(starts[group + 1] - 1));
    // A negative start can only be the wrapped 128 of an empty group behind a full
    // length; it names no entry.
    if (lo > hi || lo < 0) return -1;
    if (length == 1) return shorter + lo;   // the group alone identifies a one-byte key

    for (int i = 1; i < length; ++i) work.keyCodes[i] = lexicon.codes[key[i]];
    packCodes(work, kAbbreviationCodeBits, length - 1);
    const int found = searchEntries(work, lexicon.entries, lexicon.entryBytes,
                                    readLittleEndian16(record + 2), lexicon.widths[length - 1],
                                    kOffsetMask, lo, hi);
    return found >= 0 && found < kAbbreviationPerLengthMax ? shorter + found : -1;
}

}  // namespace

int findAbbreviationIn(const AbbreviationLexicon &lexicon, LexiconWorkArea &work,
                       int16_t &first, int16_t &last) {
    const int entry = findEntry(lexicon, work, first, last);
    const uint8_t flags =
        entry >= 0 && lexicon.flags ? flagsFor(lexicon.flags[entry], uint8_t(work.text[first - 1])) : 0;
    const bool hit = entry >= 0 && !(flags & kAbbreviationMisses);
    work.lastResult = hit ? 1 : 0;
    work.lastFlags = hit ? flags : 0;
    return work.lastResult;
}

int findAbbreviation(LexiconWorkArea &work, int16_t &first, int16_t &last) {
    return findAbbreviationIn(kAbbreviationLexicon, work, first, last);
}
