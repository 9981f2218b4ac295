// SPDX-License-Identifier: MIT
// The abbreviation look-up: over the built-in lexicon (every source key found, near
// misses missed, case and accents folded as the data file documents) and over tiny
// hand-made tables that pin down the packed format.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lexicon/lexicon_tables.h"
#include "lexicon/source_lists.h"

namespace {

// Looks the key up as the scanner does: the text reference at the word, `first` and
// `last` 1-based; checks that the positions come back unchanged.
int lookUp(const AbbreviationLexicon &lexicon, std::string text, int first, int last) {
    const std::string before = text;
    LexiconWorkArea work;
    std::memset(&work, 0xA5, sizeof work);
    work.text = &text[0];
    int16_t f = int16_t(first), l = int16_t(last);
    const int result = findAbbreviationIn(lexicon, work, f, l);
    EXPECT_EQ(f, first) << before;
    EXPECT_EQ(l, last) << before;
    EXPECT_EQ(work.lastResult, result) << before;
    EXPECT_EQ(text, before);
    return result;
}

int lookUpWord(const std::string &word) {
    return lookUp(kAbbreviationLexicon, word, 1, int(word.size()));
}

TEST(AbbreviationLookup, FindsEveryKeyOfTheSourceList) {
    const std::vector<SourceKey> keys = readAbbreviationSource();
    ASSERT_GT(keys.size(), 150u) << "cannot read " VELMORA_LEXICON_DATA "/abbreviations.txt";
    for (const SourceKey &key : keys) {
        ASSERT_FALSE(key.bytes.empty()) << "line " << key.line;
        EXPECT_EQ(lookUpWord(key.bytes), 1) << "line " << key.line << ": " << key.text;
        // As the scanner finds it after an opening mark: "(" and "¿" are skipped.
        EXPECT_EQ(lookUp(kAbbreviationLexicon, "(\xBF" + key.bytes, 3, int(key.bytes.size()) + 2), 1)
            << "line " << key.line << ": " << key.text;
    }
}

// The flags the look-up reports are those written after the key in the list ("S." and
// "s." share an entry, each case with the flags of its own line).
TEST(AbbreviationLookup, ReportsTheFlagsOfEverySourceKey) {
    for (const SourceKey &key : readAbbreviationSource()) {
        std::string text = key.bytes;
        LexiconWorkArea work{};
        work.text = &text[0];
        int16_t first = 1, last = int16_t(text.size());
        ASSERT_EQ(findAbbreviation(work, first, last), 1) << key.text;
        uint8_t expected = 0;
        if (key.flags.find("end") != std::string::npos) expected |= kAbbreviationEndsSentence;
        if (key.flags.find("roman") != std::string::npos) expected |= kAbbreviationBeforeRoman;
        if (key.flags.find("firm") != std::string::npos) expected |= kAbbreviationAfterName;
        EXPECT_EQ(work.lastFlags, expected) << "line " << key.line << ": " << key.text;
    }
}

TEST(AbbreviationLookup, ClearsTheFlagsOnAMiss) {
    std::string text = "etc.PP.";
    LexiconWorkArea work{};
    work.text = &text[0];
    int16_t first = 1, last = 4;
    ASSERT_EQ(findAbbreviation(work, first, last), 1);
    EXPECT_EQ(work.lastFlags, kAbbreviationEndsSentence);
    first = 5, last = 7;
    EXPECT_EQ(findAbbreviation(work, first, last), 0);   // "PP." is "pp." in the other case
    EXPECT_EQ(work.lastFlags, 0);
}

TEST(AbbreviationLookup, FindsTheBuiltInCountOfKeys) {
    int entries = 0;
    for (int length = 1; length <= kAbbreviationKeyMax; ++length)
        entries += kAbbreviationLexicon.lengthRecords[(length - 1) * kAbbreviationRecordBytes +
                                                      kAbbreviationRecordStarts + kAbbreviationGroups];
    // A key listed in both cases ("S." and "s.") is one entry.
    const std::vector<SourceKey> keys = readAbbreviationSource();
    std::set<std::string> listed;
    for (const SourceKey &key : keys) listed.insert(key.bytes);
    size_t twins = 0;
    for (const SourceKey &key : keys) {
        std::string other = key.bytes;
        if (other[0] >= 'a' && other[0] <= 'z') other[0] = char(other[0] - 'a' + 'A');
        if (other != key.bytes && listed.count(other)) ++twins;
    }
    EXPECT_GT(twins, 0u);
    EXPECT_EQ(size_t(entries), keys.size() - twins);
}

TEST(AbbreviationLookup, MissesEveryKeyWithTheOtherFinalMark) {
    for (const SourceKey &key : readAbbreviationSource()) {
        std::string other = key.bytes;
        other.back() = other.back() == '.' ? ':' : '.';
        EXPECT_EQ(lookUpWord(other), 0) << "line " << key.line << ": " << key.text;
    }
}

struct Word { const char *text; int expected; const char *why; };

class AbbreviationWords : public testing::TestWithParam<Word> {};

TEST_P(AbbreviationWords, AreFoundAsDocumented) {
    EXPECT_EQ(lookUpWord(GetParam().text), GetParam().expected) << GetParam().why;
}

// Windows-1252 bytes: \xE1 á, \xC1 Á, \xF1 ñ, \xD1 Ñ, \xFC ü, \xF3 ó, \xF8 ø, \xFF ÿ.
INSTANTIATE_TEST_SUITE_P(Folding, AbbreviationWords, testing::Values(
    Word{"p\xE1g.", 1, "as listed"},
    Word{"P\xE1g.", 1, "capital first letter, as a sentence begins"},
    Word{"P\xC1G.", 1, "all capitals, as in headings"},
    Word{"pag.", 1, "the unaccented form, listed on a line of its own"},
    Word{"p\xC1g.", 1, "capital accented letter inside"},
    Word{"SR.", 1, "later letters compared without case"},
    Word{"sr.", 1, "first letter compared without case"},
    Word{"admon.", 0, "an acute accent tells words apart: adm\xF3n. only"},
    Word{"adm\xD3n.", 1, "capital accented form"},
    Word{"m\xEDn.", 1, "as listed"},
    Word{"min.", 0, "the minutes, not m\xEDn."},
    Word{"Max.", 0, "the name, not m\xE1x."},
    Word{"p\xE2g.", 1, "a circumflex accent is the plain vowel"},
    Word{"D\xD1\x41.", 1, "Ñ is ñ"},
    Word{"Dna.", 0, "ñ is a letter of its own, not an accented n"},
    Word{"ee.uu.", 0, "joined plural initials are capitals"},
    Word{"Ee.UU.", 1, "only the first letter's case counts"},
    Word{"S.", 1, "an initial"},
    Word{"\xC1.", 1, "an accented initial is its plain initial"},
    Word{"s.", 1, "siglo, flagged to end sentences but before Roman numerals"},
    Word{"h.", 0, "hours, not an initial"},
    Word{"pp.", 1, "p\xE1ginas"},
    Word{"PP.", 0, "not p\xE1ginas"},
    Word{"Pp.", 0, "a capital first letter"},
    Word{"MM.", 1, "Majestades"},
    Word{"mm.", 0, "millimetres"},
    Word{"CC.", 1, "as in CC. OO."},
    Word{"cc.", 0, "cubic centimetres"},
    Word{"inc.", 1, "inciso"},
    Word{"Inc.", 0, "the company form"},
    Word{"Mr.", 1, "before names"},
    Word{"Licda.", 1, "before names"},
    Word{"Sr:", 0, "the other final mark"},
    Word{"Srr.", 0, "one byte more"},
    Word{"Sra", 0, "no final mark: one byte less"},
    Word{"Excmos.", 1, "seven bytes"},
    Word{"Excmosx.", 0, "eight bytes, not listed"},
    Word{"Excmosxy.", 0, "nine bytes"},
    Word{".", 0, "one byte"},
    Word{"S*.", 0, "'*' maps to no code"},
    Word{"Sr\xF8.", 0, "ø maps to no code"},
    Word{"\xC1rt.", 1, "an accented first letter opens the group of its plain letter"},
    Word{"\xE9l.", 0, "the word \"\xE9l.\" is no initial"},
    Word{"\xD1o.", 0, "\xD1 opens no group: no key begins with \xF1"},
    Word{"(r.", 0, "'(' opens no group though r. matches R."},
    Word{"S\xFF.", 0, "byte 0xFF"},
    Word{"\xFF.", 0, "byte 0xFF first"},
    Word{"S r.", 0, "a space"},
    Word{"S\x1Fr.", 0, "a control byte"},
    Word{"no.", 0, "a word that ends sentences"},
    Word{"km.", 0, "a unit symbol"}));

struct Positions { int first, last; };

class AbbreviationPositions : public testing::TestWithParam<Positions> {};

TEST_P(AbbreviationPositions, MissWithoutReadingOutsideTheKey) {
    EXPECT_EQ(lookUp(kAbbreviationLexicon, "Sr.", GetParam().first, GetParam().last), 0);
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, AbbreviationPositions, testing::Values(
    Positions{4, 3},          // first after last: the scanner found no letter
    Positions{2, 1},
    Positions{0, 2},          // starts before the text reference
    Positions{-2, 0},
    Positions{-32768, -32766},
    Positions{1, 32767},
    Positions{-32768, 32767}));

TEST(AbbreviationLookup, MissesWithoutText) {
    LexiconWorkArea work{};
    int16_t first = 1, last = 3;
    EXPECT_EQ(findAbbreviation(work, first, last), 0);
}

// ---- Hand-made tables ------------------------------------------------------------
//
// Bytes 0x40-0x7F carry the codes 0-63, 'A' and 'B' open groups 0 and 1 with 64 keys
// of two bytes each (the 128 that a length may hold), 'C' opens group 2, which is
// empty; 'D' opens group 3 with one-byte keys only.
class TinyAbbreviations {
public:
    TinyAbbreviations() {
        for (int byte = 0x40; byte < 0x80; ++byte) codes_[byte] = uint8_t(byte - 0x40);
        std::memset(groups_, kNoGroup, sizeof groups_);
        groups_['A'] = 0;
        groups_['B'] = 1;
        groups_['C'] = 2;
        groups_['D'] = 3;
        const uint8_t widths[8] = {0, 1, 2, 3, 3, 4, 5, 6};
        std::memcpy(widths_, widths, sizeof widths_);
        // Length 1: only group 3 has a key.
        uint8_t *one = records_ + kAbbreviationRecordStarts;
        for (int g = 0; g <= kAbbreviationGroups; ++g) one[g] = g <= 3 ? 0 : 1;
        // Length 2: groups 0 and 1 hold 64 entries each; later starts are 128 (0x80).
        uint8_t *two = records_ + kAbbreviationRecordBytes;
        two[2] = 0;   // byte offset of the first entry
        uint8_t *starts = two + kAbbreviationRecordStarts;
        for (int g = 0; g <= kAbbreviationGroups; ++g) starts[g] = uint8_t(g == 0 ? 0 : g == 1 ? 64 : 128);
        for (int k = 0; k < 128; ++k) entries_[k] = uint8_t((k % 64) << 2);
        lexicon_ = {codes_, groups_, widths_, records_, entries_, 128, nullptr};
    }
    const AbbreviationLexicon &lexicon() const { return lexicon_; }
    uint8_t *lengthTwoStarts() { return records_ + kAbbreviationRecordBytes + kAbbreviationRecordStarts; }

private:
    uint8_t codes_[256] = {};
    uint8_t groups_[256] = {};
    uint8_t widths_[8] = {};
    uint8_t records_[8 * kAbbreviationRecordBytes] = {};
    uint8_t entries_[128] = {};
    AbbreviationLexicon lexicon_{};
};

TEST(AbbreviationFormat, FindsAllOf128EntriesOfOneLength) {
    TinyAbbreviations tiny;
    for (int k = 0; k < 64; ++k) {
        const std::string code(1, char(0x40 + k));
        EXPECT_EQ(lookUp(tiny.lexicon(), "A" + code, 1, 2), 1) << "entry " << k;
        EXPECT_EQ(lookUp(tiny.lexicon(), "B" + code, 1, 2), 1) << "entry " << 64 + k;
    }
}

TEST(AbbreviationFormat, MissesInAnEmptyGroupBehindAFullLength) {
    // Group 2 starts and ends at 128, which as a signed byte is -128.
    TinyAbbreviations tiny;
    for (int k = 0; k < 64; ++k) EXPECT_EQ(lookUp(tiny.lexicon(), "C" + std::string(1, char(0x40 + k)), 1, 2), 0);
}

TEST(AbbreviationFormat, MissesAKeyOnlyAnotherGroupHolds) {
    TinyAbbreviations tiny;
    tiny.lengthTwoStarts()[1] = 63;   // 'A' now holds codes 0-62 only, 'B' all 65 others
    EXPECT_EQ(lookUp(tiny.lexicon(), "A\x7F", 1, 2), 0);
    EXPECT_EQ(lookUp(tiny.lexicon(), "A\x7E", 1, 2), 1);
}

TEST(AbbreviationFormat, ComparesEntryBytesAsUnsignedNumbers) {
    // Codes 32-63 pack into bytes 0x80-0xFC; a signed comparison would sort them first.
    TinyAbbreviations tiny;
    for (int k : {31, 32, 33, 63}) EXPECT_EQ(lookUp(tiny.lexicon(), "A" + std::string(1, char(0x40 + k)), 1, 2), 1);
}

TEST(AbbreviationFormat, IdentifiesOneByteKeysByTheirGroup) {
    TinyAbbreviations tiny;
    EXPECT_EQ(lookUp(tiny.lexicon(), "D", 1, 1), 1);
    EXPECT_EQ(lookUp(tiny.lexicon(), "A", 1, 1), 0);
    EXPECT_EQ(lookUp(tiny.lexicon(), "E", 1, 1), 0);   // no group at all
}

TEST(AbbreviationFormat, MissesRatherThanReadPastTheEntryTable) {
    TinyAbbreviations tiny;
    AbbreviationLexicon shortTable = tiny.lexicon();
    shortTable.entryBytes = 64;   // group 1's entries now lie past the table's end
    EXPECT_EQ(lookUp(shortTable, "B\x40", 1, 2), 0);
    EXPECT_EQ(lookUp(shortTable, "A\x40", 1, 2), 1);
}

}  // namespace
