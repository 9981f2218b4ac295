/* SPDX-License-Identifier: MIT */
// The two built-in lexicons: abbreviations (the scanner asks whether a word ending in "."
// or ":" is one) and character names (the spell pass asks for the name of a character
// code). Both store sorted keys whose first byte selects a group and whose other bytes are
// packed codes, so a look-up is a binary search inside one (length, group) range that
// allocates nothing and works in the caller's LexiconWorkArea.
#pragma once

#include <cstdint>

constexpr int kLexiconNameMax = 42;        // longest character name, in bytes
constexpr int kAbbreviationKeyMax = 8;     // longest abbreviation key, its final mark included

struct LexiconWorkArea {
    uint8_t packedKey[16];       // the packed codes of a key and one trailing zero byte
    uint8_t keyCodes[16];        // keyCodes[i] is the code of key byte i + 1 (from 1)
    uint8_t expansion[kLexiconNameMax + 2];
    uint16_t expansionEnd;       // 0-based position of the last name byte written
    char *text;                  // the bytes that the positions of a look-up count from
    uint8_t lastResult;          // 1 after a hit, 0 after a miss
    uint8_t lastFlags;           // the abbreviation's kAbbreviation... flags after a hit, else 0
};

// Flags of an abbreviation, as a hit reports them in lastFlags. A word that ends its
// sentence about as often as it abbreviates ("etc.") ends one where a capital follows, as
// any other word does; one that stands before Roman numerals ("s." in "s. XIX") does so
// too, but not before a Roman numeral.
constexpr uint8_t kAbbreviationEndsSentence = 4;
// A company form ("C\xEDa.", "Hnos.") ends its sentence as "etc." does when it follows a
// name or "y" ("P\xE9rez y C\xEDa. Abre a las ocho"); before a name it abbreviates ("la
// C\xEDa. Trasatl\xE1ntica").
constexpr uint8_t kAbbreviationAfterName = 2;
constexpr uint8_t kAbbreviationBeforeRoman = 8;

// Capital letters of Windows-1252: A-Z, \x8A \x8C \x9F, \xC0-\xDE but not the sign \xD7.
inline bool isCapitalLetter(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || byte == 0x8A || byte == 0x8C || byte == 0x9F ||
           (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7);
}

// The key is text[first - 1 .. last - 1] (positions from 1). 1 on a hit, 0 on a miss;
// first and last keep their values; lastFlags holds the hit's flags. An entry may say
// that its key misses, or has other flags, when its first letter is a capital, or when it
// is not: the case of the first letter tells "pp." from "PP." and "s." from "S.".
int findAbbreviation(LexiconWorkArea &work, int16_t &first, int16_t &last);

// The key is the decimal code of a character, text[first - 1 .. last - 1]. On a hit the
// name is written over the key from `first` on, shorter names padded with '~' up to the
// key's end, and `last` becomes max(last, first + length - 1).
// The text area must hold kLexiconNameMax bytes from `first` on.
int findCharacterName(LexiconWorkArea &work, int16_t &first, int16_t &last);

// Packs keyCodes[1..count] into packedKey, most significant bit first, zero-filled, with
// one zero byte after the last byte used.
void packCodes(LexiconWorkArea &work, int bitsPerCode, int count);

// True when every byte of text[from .. to] (0-based) lies in 33..254, or when from > to.
bool keyIsPrintable(const LexiconWorkArea &work, int from, int to);
