// SPDX-License-Identifier: MIT
// The character-name look-up: every character of the source list expands to its name
// through its decimal key, and hand-made tables pin down the format: the 11-bit offsets
// in little-endian words, depth-first pair expansion, '~' padding and `last`.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lexicon/lexicon_tables.h"
#include "lexicon/source_lists.h"

namespace {

constexpr char kFill = '=';   // what the text area holds around the key

struct Expansion {
    int result;
    std::string text;   // the text area afterwards
    int first, last;
    int expansionEnd;
    int lastResult;
};

Expansion expand(const CharacterNameLexicon &lexicon, const std::string &key, int first = 1) {
    std::string area(96, kFill);
    area.replace(size_t(first - 1), key.size(), key);
    LexiconWorkArea work;
    std::memset(&work, 0xA5, sizeof work);
    work.text = &area[0];
    int16_t f = int16_t(first), l = int16_t(first + int(key.size()) - 1);
    const int result = findCharacterNameIn(lexicon, work, f, l);
    return {result, area, f, l, work.expansionEnd, work.lastResult};
}

// The text area after a hit: the name from `first` on, '~' up to the key's end when the
// name is shorter, the rest untouched.
std::string areaAfterHit(const std::string &key, const std::string &name, int first = 1) {
    std::string area(96, kFill);
    area.replace(size_t(first - 1), key.size(), key);
    area.replace(size_t(first - 1), name.size(), name);
    if (name.size() < key.size()) area.replace(size_t(first - 1) + name.size(), key.size() - name.size(),
                                               key.size() - name.size(), '~');
    return area;
}

void expectHit(const CharacterNameLexicon &lexicon, const std::string &key, const std::string &name,
               int first = 1) {
    const Expansion e = expand(lexicon, key, first);
    ASSERT_EQ(e.result, 1) << "key " << key;
    EXPECT_EQ(e.lastResult, 1);
    EXPECT_EQ(e.text, areaAfterHit(key, name, first)) << "key " << key;
    EXPECT_EQ(e.first, first);
    EXPECT_EQ(e.last, first - 1 + int(std::max(key.size(), name.size()))) << "key " << key;
    EXPECT_EQ(e.expansionEnd, first - 2 + int(name.size())) << "key " << key;
}

void expectMiss(const CharacterNameLexicon &lexicon, const std::string &key, int first = 1) {
    const Expansion e = expand(lexicon, key, first);
    std::string area(96, kFill);
    area.replace(size_t(first - 1), key.size(), key);
    EXPECT_EQ(e.result, 0) << "key " << key;
    EXPECT_EQ(e.lastResult, 0);
    EXPECT_EQ(e.text, area) << "key " << key;
    EXPECT_EQ(e.first, first);
    EXPECT_EQ(e.last, first - 1 + int(key.size()));
}

// What the spell pass does to a byte before it asks.
uint8_t spellLowerCase(uint8_t byte) {
    if ((byte >= 0x41 && byte <= 0x5A) || (byte >= 0xC0 && byte <= 0xD6) || (byte >= 0xD8 && byte <= 0xDE))
        return uint8_t(byte + 0x20);
    if (byte == 0x8A) return 0x9A;
    if (byte == 0x8C) return 0x9C;
    if (byte == 0x9F) return 0xFF;
    return byte;
}

std::string decimalKey(uint8_t byte) {
    char key[4];
    std::snprintf(key, sizeof key, "%u", unsigned(byte));
    return key;
}

TEST(CharacterNameLookup, ExpandsEveryCharacterOfTheSourceListToItsName) {
    const std::vector<SourceName> names = readCharacterNameSource();
    ASSERT_GT(names.size(), 120u) << "cannot read " VELMORA_LEXICON_DATA "/character_names.txt";
    for (const SourceName &entry : names) {
        SCOPED_TRACE("line " + std::to_string(entry.line) + ": " + entry.character);
        ASSERT_FALSE(entry.name.empty());
        expectHit(kCharacterNameLexicon, decimalKey(entry.byte), entry.name);
        expectHit(kCharacterNameLexicon, decimalKey(entry.byte), entry.name, 7);   // not at the start
    }
}

TEST(CharacterNameLookup, HoldsOneEntryPerSourceLine) {
    int entries = 0;
    for (int length = 1; length <= kNameKeyMax; ++length)
        entries += kCharacterNameLexicon.lengthRecords[(length - 1) * kNameRecordBytes + kNameRecordStarts + kNameGroups];
    EXPECT_EQ(size_t(entries), readCharacterNameSource().size());
}

// Spell mode puts one blank after each name and the chunker counts blanks, so a name
// never holds 0x20; it must fit the expansion buffer; capitals are named by their
// small letter.
TEST(CharacterNameLookup, NamesEveryByteAsSpellModeAsksWithoutASpace) {
    int named = 0;
    for (int byte = 0; byte < 256; ++byte) {
        const Expansion e = expand(kCharacterNameLexicon, decimalKey(spellLowerCase(uint8_t(byte))));
        if (e.result == 0) continue;
        ++named;
        const std::string name = e.text.substr(0, size_t(e.expansionEnd + 1));
        EXPECT_EQ(name.find(' '), std::string::npos) << "byte " << byte << ": " << name;
        EXPECT_EQ(name.find('\x05'), std::string::npos) << "byte " << byte;
        EXPECT_LE(name.size(), size_t(kLexiconNameMax)) << "byte " << byte;
    }
    EXPECT_GT(named, 150);
    expectHit(kCharacterNameLexicon, decimalKey(spellLowerCase('A')), "a");
    expectHit(kCharacterNameLexicon, decimalKey(spellLowerCase(0xD1)), "e\xF1" "e");   // Ñ: eñe
    expectHit(kCharacterNameLexicon, "119", "uve\xA0" "doble");                     // w
    // The soft hyphen shows nothing, but unnamed it would stay in the spelled text and
    // glue itself to the next name.
    expectHit(kCharacterNameLexicon, "173", "guion\xA0opcional");
}

TEST(CharacterNameLookup, MissesKeysWithoutAName) {
    for (const char *key : {"65", "90", "127", "129", "256", "999", "0", "1", "9", "1000", "3a", "3 ", "32:"})
        expectMiss(kCharacterNameLexicon, key);
}

TEST(CharacterNameLookup, MissesKeysOutsideTheText) {
    struct Positions { int first, last; };
    for (Positions p : {Positions{2, 1}, Positions{0, 1}, Positions{-1, 1}, Positions{-32768, -32767},
                        Positions{1, 32767}}) {
        char area[] = "97";
        LexiconWorkArea work{};
        work.text = area;
        int16_t first = int16_t(p.first), last = int16_t(p.last);
        EXPECT_EQ(findCharacterName(work, first, last), 0) << p.first << ".." << p.last;
        EXPECT_EQ(first, p.first);
        EXPECT_EQ(last, p.last);
        EXPECT_STREQ(area, "97");
    }
}

TEST(CharacterNameLookup, BuiltInNamesUseNestedPairs) {
    auto isPair = [](uint8_t symbol) { return kCharacterNameLexicon.pairs[2 * symbol] != kLiteralMark; };
    int nested = 0;
    for (int symbol = 0; symbol < 256; ++symbol)
        if (isPair(uint8_t(symbol)) && (isPair(kCharacterNameLexicon.pairs[2 * symbol]) ||
                                        isPair(kCharacterNameLexicon.pairs[2 * symbol + 1])))
            ++nested;
    EXPECT_GT(nested, 0);
    EXPECT_FALSE(isPair(kNameEndSymbol));
    EXPECT_FALSE(isPair(' '));
}

// ---- Hand-made tables ------------------------------------------------------------
//
// Keys "1" (length 1), "12", "15", "20" and "123"; '1' opens group 0 and '2' group 1.
// Their names lie at offsets 1, 2040, 682, 100 and 1365 of a 2100-byte stream, so the
// 11-bit offsets cross word boundaries. Pairs: 0x80 = 0x81 0x82, 0x81 = "ab",
// 0x82 = 0x83 'e', 0x83 = "cd", and 0x84 = 0x84 'x', which never ends.
class TinyNames {
public:
    TinyNames() : symbols(2100, kNameEndSymbol) {
        for (int digit = 0; digit < 10; ++digit) codes_['0' + digit] = uint8_t(digit + 1);
        std::memset(groups_, kNoGroup, sizeof groups_);
        groups_['1'] = 0;
        groups_['2'] = 1;
        for (int symbol = 0; symbol < 256; ++symbol) pairs[2 * symbol] = pairs[2 * symbol + 1] = kLiteralMark;
        setPair(0x80, 0x81, 0x82);
        setPair(0x81, 'a', 'b');
        setPair(0x82, 0x83, 'e');
        setPair(0x83, 'c', 'd');
        setPair(0x84, 0x84, 'x');
        place(1, {'u', 'n', 'o'});     // "1"
        place(2040, {0x80});           // "12": abcde
        place(682, {0x80, 'f'});       // "15": abcdef
        place(100, {0x84});            // "20": loops
        place(1365, {0x81});           // "123": ab
    }
    void setPair(uint8_t symbol, uint8_t first, uint8_t second) {
        pairs[2 * symbol] = first;
        pairs[2 * symbol + 1] = second;
    }
    void place(size_t offset, const std::vector<uint8_t> &name) {
        std::copy(name.begin(), name.end(), symbols.begin() + long(offset));
        symbols[offset + name.size()] = kNameEndSymbol;
    }
    CharacterNameLexicon lexicon() const {
        return {codes_, groups_, kWidths, kRecords, kEntries, sizeof kEntries,
                kOffsets, sizeof kOffsets, symbols.data(), uint16_t(symbols.size()), pairs};
    }

    std::vector<uint8_t> symbols;
    uint8_t pairs[512];

private:
    static constexpr uint8_t kWidths[3] = {0, 1, 1};
    static constexpr uint8_t kRecords[3 * kNameRecordBytes] = {
        0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,   // "1"
        1, 0, 0, 2, 3, 3, 3, 3, 3, 3, 3, 3,   // "12" "15" | "20"
        4, 3, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,   // "123"
    };
    static constexpr uint8_t kEntries[4] = {0x30, 0x60, 0x10, 0x34};
    // 1, 2040, 682, 100, 1365 as 11-bit values: 00000000001 11111111000 01010101010
    // 00001100100 10101010101, in the words 0x003F 0xE155 0x064A 0xAA00.
    static constexpr uint8_t kOffsets[8] = {0x3F, 0x00, 0x55, 0xE1, 0x4A, 0x06, 0x00, 0xAA};
    uint8_t codes_[256] = {};
    uint8_t groups_[256] = {};
};

constexpr uint8_t TinyNames::kWidths[3];
constexpr uint8_t TinyNames::kRecords[3 * kNameRecordBytes];
constexpr uint8_t TinyNames::kEntries[4];
constexpr uint8_t TinyNames::kOffsets[8];

TEST(CharacterNameFormat, CopiesANameOfLiteralsUnchanged) {
    TinyNames tiny;
    expectHit(tiny.lexicon(), "1", "uno");   // longer than its one-byte key
}

TEST(CharacterNameFormat, ExpandsNestedPairsDepthFirstLeftToRight) {
    TinyNames tiny;
    expectHit(tiny.lexicon(), "12", "abcde");
}

TEST(CharacterNameFormat, OverwritesTheTextAfterAKeyShorterThanTheName) {
    TinyNames tiny;
    expectHit(tiny.lexicon(), "15", "abcdef");
    expectHit(tiny.lexicon(), "15", "abcdef", 40);
}

TEST(CharacterNameFormat, PadsAKeyLongerThanTheNameWithTildes) {
    TinyNames tiny;
    const Expansion e = expand(tiny.lexicon(), "123");
    EXPECT_EQ(e.result, 1);
    EXPECT_EQ(e.text.substr(0, 4), "ab~=");
    EXPECT_EQ(e.last, 3);
    EXPECT_EQ(e.expansionEnd, 1);
}

TEST(CharacterNameFormat, MissesKeysOutsideTheirGroupAndLength) {
    TinyNames tiny;
    for (const char *key : {"13", "21", "2", "3", "124", "1234", "12:"}) expectMiss(tiny.lexicon(), key);
}

TEST(CharacterNameFormat, MissesRatherThanExpandAPairThatNeverEnds) {
    TinyNames tiny;
    expectMiss(tiny.lexicon(), "20");
}

TEST(CharacterNameFormat, MissesANameLongerThanTheExpansionBuffer) {
    TinyNames tiny;
    tiny.place(1, std::vector<uint8_t>(kLexiconNameMax, 'a'));
    expectHit(tiny.lexicon(), "1", std::string(kLexiconNameMax, 'a'));
    tiny.place(1, std::vector<uint8_t>(kLexiconNameMax + 1, 'a'));
    expectMiss(tiny.lexicon(), "1");
}

TEST(CharacterNameFormat, MissesANameThatRunsOffTheSymbolStream) {
    TinyNames tiny;
    CharacterNameLexicon cut = tiny.lexicon();
    cut.symbolBytes = 3;   // "un", and no end symbol
    expectMiss(cut, "1");
}

TEST(CharacterNameFormat, MissesAnOffsetPastTheOffsetTable) {
    TinyNames tiny;
    CharacterNameLexicon cut = tiny.lexicon();
    cut.nameOffsetBytes = 6;   // the offset of "123", bits 44-54, reaches into the fourth word
    expectMiss(cut, "123");
    expectHit(cut, "15", "abcdef");
}

}  // namespace
