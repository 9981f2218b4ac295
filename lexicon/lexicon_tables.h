/* SPDX-License-Identifier: MIT */
// The packed forms of the two lexicons, as lexicon_builder writes them and the look-ups
// read them. Inside the lexicon area only: the scanner and the spell pass see lexicon.h.
//
// Both lexicons store a key as a group (chosen by its first byte) and the codes of its
// other bytes, packed most significant bit first. Per key length a record gives the first
// entry of every group, so a look-up binary-searches one (length, group) range of
// fixed-width entries. The look-ups take the tables as a parameter: the built-in
// lexicons are one instance each, and the tests build tiny ones by hand to pin down the
// format (signed group starts, the 128-entry limit, nested pairs).
#pragma once

#include <cstdint>

#include "lexicon/lexicon.h"

// ---- Abbreviations: 6-bit codes, keys of 1 to 8 bytes -------------------------------
constexpr int kAbbreviationCodeBits = 6;
constexpr int kAbbreviationGroups = 41;           // group numbers 0..40
constexpr int kAbbreviationRecordBytes = 46;      // 2 + 2 + 41 group starts + 1 count
constexpr int kAbbreviationRecordStarts = 4;      // offset of start[0] in a record
constexpr int kAbbreviationPerLengthMax = 128;    // starts are read as signed bytes

// Entry flags: the low four bits hold the flags of a key whose first byte is a capital
// letter, the high four those of any other key; in each half kAbbreviationMisses makes
// the key a miss, and the other bits are the flags a hit reports (lexicon.h).
constexpr uint8_t kAbbreviationMisses = 1;
constexpr int kAbbreviationFlagsOfSmall = 4;      // shift of the half for other first bytes

// ---- Character names: 4-bit codes, keys of 1 to 3 bytes -----------------------------
constexpr int kNameKeyMax = 3;
constexpr int kNameCodeBits = 4;
constexpr int kNameGroups = 9;                    // group numbers 0..8
constexpr int kNameRecordBytes = 12;              // 1 + 1 + 9 group starts + 1 count
constexpr int kNameRecordStarts = 2;
constexpr int kNameOffsetBits = 11;               // so every name starts below 2048
constexpr int kNameEntryBytesMax = 256;           // entry offsets are 8-bit
constexpr uint8_t kNameEndSymbol = 5;             // ends each name in the symbol stream
constexpr uint8_t kLiteralMark = 0x20;            // first pair byte of a literal symbol

// Shared by both: a first byte that opens no group.
constexpr uint8_t kNoGroup = 0xFF;
// Code of a byte outside the alphabet. No entry holds it, so a key with such a byte
// differs from every entry in that position and cannot hit.
constexpr uint8_t kNoCode = 0;

struct AbbreviationLexicon {
    const uint8_t *codes;          // 256, by byte value: code of a key byte after the first
    const uint8_t *groups;         // 256, by byte value: group of a first byte, or kNoGroup
    const uint8_t *widths;         // 8, by key length - 1: bytes per entry
    const uint8_t *lengthRecords;  // 8 records of kAbbreviationRecordBytes, lengths 1..8
    const uint8_t *entries;        // packed codes of key bytes 2..n, length after length
    uint16_t entryBytes;           // size of entries; nothing past it is read
    const uint8_t *flags;          // one byte per entry, in entry order over all lengths:
                                   // kAbbreviationFlags...; null: no entry has flags
};

struct CharacterNameLexicon {
    const uint8_t *codes;          // 256, by byte value
    const uint8_t *groups;         // 256, by byte value
    const uint8_t *widths;         // 3, by key length - 1
    const uint8_t *lengthRecords;  // 3 records of kNameRecordBytes, lengths 1..3
    const uint8_t *entries;
    uint16_t entryBytes;
    const uint8_t *nameOffsets;    // 11-bit offsets, MSB first, in 16-bit little-endian words
    uint16_t nameOffsetBytes;
    const uint8_t *symbols;        // the names, each ended by kNameEndSymbol
    uint16_t symbolBytes;
    const uint8_t *pairs;          // 256 x 2: kLiteralMark, or the two symbols it stands for
};

// The built-in lexicons, generated from lexicon/data/ at build time.
extern const AbbreviationLexicon kAbbreviationLexicon;
extern const CharacterNameLexicon kCharacterNameLexicon;

// findAbbreviation and findCharacterName over the given tables.
int findAbbreviationIn(const AbbreviationLexicon &lexicon, LexiconWorkArea &work,
                       int16_t &first, int16_t &last);
int findCharacterNameIn(const CharacterNameLexicon &lexicon, LexiconWorkArea &work,
                        int16_t &first, int16_t &last);

// ---- Shared by the two look-ups -----------------------------------------------------

// Length of the key text[first - 1 .. last - 1], or 0 when it is empty, longer than
// maxLength or starts before the text reference (a negative or zero `first` would read
// bytes the caller never gave us).
int keyLength(int first, int last, int maxLength);

// Binary search of entries lo..hi (lo <= hi) of one length for work.packedKey, compared
// over `width` bytes as unsigned numbers; entry k starts at (base + width * k) & offsetMask
// in entries. Returns the matching entry number, or -1 on a miss or when an entry would
// lie outside the table.
int searchEntries(const LexiconWorkArea &work, const uint8_t *entries, int entryBytes,
                  int base, int width, int offsetMask, int lo, int hi);
