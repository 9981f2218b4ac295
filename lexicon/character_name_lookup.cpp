// SPDX-License-Identifier: MIT
// The spoken name of a character, for spell mode. The key is the character's code in
// decimal; on a hit the name is written over the key in the caller's text.
#include <cstring>

#include "lexicon/lexicon_tables.h"

namespace {

constexpr int kOffsetMask = 0xFF;         // entry offsets and entry numbers are 8-bit
constexpr uint8_t kPadding = '~';
constexpr int kPositionMax = 0x7FFF;      // positions are 16-bit signed

bool isLiteral(const CharacterNameLexicon &lexicon, uint8_t symbol) {
    return lexicon.pairs[2 * symbol] == kLiteralMark;
}

// Entry number of the key within its length, or -1.
int entryFor(const CharacterNameLexicon &lexicon, LexiconWorkArea &work, const uint8_t *key,
             int length) {
    const int group = lexicon.groups[key[0]];
    if (group >= kNameGroups) return -1;   // kNoGroup
    const uint8_t *record = lexicon.lengthRecords + (length - 1) * kNameRecordBytes;
    const uint8_t *starts = record + kNameRecordStarts;
    const int lo = starts[group];
    const int hi = starts[group + 1] - 1;
    if (lo > hi) return -1;
    if (length == 1) return lo;   // the group alone identifies a one-byte key
    for (int i = 1; i < length; ++i) work.keyCodes[i] = lexicon.codes[key[i]];
    packCodes(work, kNameCodeBits, length - 1);
    return searchEntries(work, lexicon.entries, lexicon.entryBytes, record[1],
                         lexicon.widths[length - 1], kOffsetMask, lo, hi);
}

// The 11-bit value number `index` of a bit stream laid out most significant bit first
// over 16-bit little-endian words; -1 when it lies past the table.
int nameOffset(const CharacterNameLexicon &lexicon, int index) {
    const long firstBit = long(index) * kNameOffsetBits;
    const long lastWord = (firstBit + kNameOffsetBits - 1) / 16;
    if (index < 0 || (lastWord + 1) * 2 > lexicon.nameOffsetBytes) return -1;
    int value = 0;
    for (long bit = firstBit; bit < firstBit + kNameOffsetBits; ++bit) {
        const uint8_t *word = lexicon.nameOffsets + (bit / 16) * 2;
        const int wordValue = word[0] | word[1] << 8;
        value = (value << 1) | ((wordValue >> (15 - bit % 16)) & 1);
    }
    return value;
}

// Expands the name at `offset` into work.expansion, each pair replaced in place by its
// two symbols until only literals remain, left to right. Returns the name's length, or
// -1 when the stream ends without an end symbol or the name outgrows the buffer; the
// buffer bound also ends a pair table that loops.
int expandName(const CharacterNameLexicon &lexicon, LexiconWorkArea &work, int offset) {
    uint8_t *buffer = work.expansion;
    int size = 0;
    int cursor = 0;
    for (int at = offset; at < lexicon.symbolBytes; ++at) {
        const uint8_t symbol = lexicon.symbols[at];
        if (symbol == kNameEndSymbol) return size;
        if (size == kLexiconNameMax) return -1;
        buffer[size++] = symbol;
        while (cursor < size) {
            if (isLiteral(lexicon, buffer[cursor])) { ++cursor; continue; }
            if (size == kLexiconNameMax) return -1;
            const uint8_t *pair = lexicon.pairs + 2 * buffer[cursor];
            std::memmove(buffer + cursor + 2, buffer + cursor + 1, size_t(size - cursor - 1));
            buffer[cursor] = pair[0];
            buffer[cursor + 1] = pair[1];
            ++size;
        }
    }
    return -1;
}

// The name goes over the key from `first` on; a key longer than the name keeps its
// length, its rest turned into '~', so that the caller's positions after it stay valid.
void writeName(LexiconWorkArea &work, int nameLength, int first, int16_t &last) {
    char *to = work.text + (first - 1);
    std::memcpy(to, work.expansion, size_t(nameLength));
    for (int position = first + nameLength; position <= last; ++position)
        work.text[position - 1] = char(kPadding);
    work.expansionEnd = static_cast<uint16_t>(first - 2 + nameLength);
    if (first + nameLength - 1 > last) last = static_cast<int16_t>(first + nameLength - 1);
}

bool nameFound(const CharacterNameLexicon &lexicon, LexiconWorkArea &work, int first,
               int16_t &last) {
    const int length = keyLength(first, last, kNameKeyMax);
    if (length == 0 || !keyIsPrintable(work, first - 1, last - 1)) return false;
    const uint8_t *key = reinterpret_cast<const uint8_t *>(work.text) + (first - 1);
    const int entry = entryFor(lexicon, work, key, length);
    if (entry < 0) return false;
    const uint8_t *record = lexicon.lengthRecords + (length - 1) * kNameRecordBytes;
    const int offset = nameOffset(lexicon, record[0] + entry);
    if (offset < 0) return false;
    // An empty name would leave nothing to say but '~' and an expansion end before `first`.
    const int nameLength = expandName(lexicon, work, offset);
    if (nameLength < 1 || first + nameLength - 1 > kPositionMax) return false;
    writeName(work, nameLength, first, last);
    return true;
}

}  // namespace

int findCharacterNameIn(const CharacterNameLexicon &lexicon, LexiconWorkArea &work,
                        int16_t &first, int16_t &last) {
    const int result = nameFound(lexicon, work, first, last) ? 1 : 0;
    work.lastResult = static_cast<uint8_t>(result);
    return result;
}

int findCharacterName(LexiconWorkArea &work, int16_t &first, int16_t &last) {
    return findCharacterNameIn(kCharacterNameLexicon, work, first, last);
}
