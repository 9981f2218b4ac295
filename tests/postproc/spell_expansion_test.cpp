// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/text_buffer.h"
#include "marker_notation.h"
#include "postproc/spell_expansion.h"

namespace {

// A stand-in lexicon that keeps the look-up's contract: the name over the key, '~' after
// a name shorter than its key, `last` raised to the name's end. It records every key.
std::map<std::string, std::string> gNames;
std::vector<std::string> gKeys;

int standInLookup(LexiconWorkArea &work, int16_t &first, int16_t &last) {
    std::string key(work.text + first - 1, size_t(last - first + 1));
    gKeys.push_back(key);
    auto found = gNames.find(key);
    if (found == gNames.end()) return 0;
    const std::string &name = found->second;
    std::memcpy(work.text + first - 1, name.data(), name.size());
    for (int i = first - 1 + int(name.size()); i < last; ++i) work.text[i] = '~';
    last = std::max<int16_t>(last, int16_t(first + name.size() - 1));
    return 1;
}

const std::string kLongName(42, 'Z');

class SpellExpansion : public testing::Test {
protected:
    void SetUp() override {
        gNames = {{"97", "a"}, {"98", "be"}, {"99", "ce"}, {"100", "de"}, {"241", "e\xF1" "e"}, {"122", kLongName}};
        gKeys.clear();
    }

    void load(const std::string &text, const std::string &notation) {
        block.text = static_cast<char *>(hostAllocate(res, uint32_t(text.size() + 1)));
        std::memcpy(block.text, text.c_str(), text.size() + 1);
        block.offset = 0;
        block.markers = parseMarkers(res, notation);
    }

    int32_t expand() { return expandSpellRegionsWith(block, res, &standInLookup); }
    std::string text() const { return block.text; }
    std::string markers() const { return describeList(block.markers); }

    void TearDown() override {
        hostRelease(res, block.text);
        markerListReleaseAll(res, block.markers);
        EXPECT_EQ(host.liveBlocks(), 0u);
        EXPECT_TRUE(host.faults().empty());
    }

    FakeHost host;
    HostResources res = resourcesOf(host);
    PendingBlock block{nullptr, 0, {nullptr, nullptr}};
};

struct Spelled {
    const char *name;
    std::string text;
    const char *markers;
    std::string expanded;
    const char *markersAfter;
};
void PrintTo(const Spelled &c, std::ostream *out) { *out << c.name; }


class SpellExpansionRegions : public SpellExpansion, public testing::WithParamInterface<Spelled> {};

TEST_P(SpellExpansionRegions, ReplaceEachCharacterByItsName) {
    const Spelled &s = GetParam();
    load(s.text, s.markers);
    EXPECT_EQ(expand(), 0);
    EXPECT_EQ(escapeBytes(text()), escapeBytes(s.expanded));
    EXPECT_EQ(markers(), s.markersAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpellExpansionRegions, testing::Values(
    Spelled{"NoSpellMarkersLeaveTheBlock", "abc", "block@0+3 rate=1@1", "abc", "block@0+3 rate=1@1"},
    // The marker on the second letter moves by the first one's growth: "a~ " for "a".
    Spelled{"TwoLettersEachWithABlank", "xaby", "block@0+4 spell=1@1 rate=5@2 spell@3", "xa be y",
            "block@0+7~0+4 spell=1@1 rate=5@3~2 spell@6~3"},
    Spelled{"CapitalAndSmallLetterAlike", "Aa", "block@0+2 spell=1@0", "a a ", "block@0+4~0+2 spell=1@0"},
    Spelled{"UnknownCharacterStaysWithoutBlank", "a#b", "block@0+3 spell=1@0", "a #be ", "block@0+6~0+3 spell=1@0"},
    Spelled{"NameLongerThanItsKey", "\xF1", "block@0+1 spell=1@0", "e\xF1" "e ", "block@0+4~0+1 spell=1@0"},
    Spelled{"SpellOnToTheEndOfTheBlock", "xab", "block@0+3 spell=1@1", "xa be ", "block@0+6~0+3 spell=1@1"},
    // Inside the text-mode region nothing is spelled; the spelling resumes where it ends.
    Spelled{"TextModeRegionIsSkipped", "abcdabx", "block@0+7 spell=1@0 text-mode=1@2 text-mode@4 spell@6",
            "a be cda be x", "block@0+13~0+7 spell=1@0 text-mode=1@5~2 text-mode@7~4 spell@12~6"},
    Spelled{"SpellOffInsideTheRegionDoesNotCancelTheResumption", "abab",
            "block@0+4 spell=1@0 text-mode=1@1 spell@2 text-mode@3", "a babe ",
            "block@0+7~0+4 spell=1@0 text-mode=1@2~1 spell@3~2 text-mode@4~3"},
    // Markers listed before the opener at its position stay put.
    Spelled{"MarkersBeforeTheOpenerStay", "ab", "block@0+2 rate=1@0 spell=1@0 pitch=2@0 volume=3@1", "a be ",
            "block@0+5~0+2 rate=1@0 spell=1@0 pitch=2@0 volume=3@2~1"}),
    [](const testing::TestParamInfo<Spelled> &info) { return std::string(info.param.name); });

// ---- Keys ------------------------------------------------------------------------------

struct Key {
    uint8_t byte;
    const char *key;
};

class SpellExpansionKeys : public SpellExpansion, public testing::WithParamInterface<Key> {};

TEST_P(SpellExpansionKeys, AskForTheLowerCasedCodeInDecimal) {
    load(std::string(1, char(GetParam().byte)), "block@0+1 spell=1@0");
    expand();
    ASSERT_FALSE(gKeys.empty());
    EXPECT_EQ(gKeys.front(), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpellExpansionKeys, testing::Values(
    Key{'A', "97"}, Key{'Z', "122"}, Key{'a', "97"}, Key{'5', "53"}, Key{0x05, "5"}, Key{0xC0, "224"},
    Key{0xD1, "241"}, Key{0xD6, "246"}, Key{0xD7, "215"}, Key{0xD8, "248"}, Key{0xDE, "254"}, Key{0xDF, "223"},
    Key{0x8A, "154"}, Key{0x8C, "156"}, Key{0x9F, "255"}, Key{0x8E, "142"}, Key{0xF1, "241"}));

// ---- Memory ----------------------------------------------------------------------------

TEST_F(SpellExpansion, FailedWorkAreaLeavesTheBlock) {
    load("ab", "block@0+2 spell=1@0");
    host.failAllocation(1);
    EXPECT_EQ(expand(), 0);
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(markers(), "block@0+2 spell=1@0");
}

TEST_F(SpellExpansion, FailedReallocationLeavesTheRegion) {
    load("ab", "block@0+2 spell=1@0 rate=1@1");
    host.failAllocation(2);   // the work area is the first
    EXPECT_EQ(expand(), 0);
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(markers(), "block@0+2 spell=1@0 rate=1@1");
}

TEST_F(SpellExpansion, FailedReallocationEndsThePass) {
    load("abcd", "block@0+4 spell=1@0 spell@1 spell=1@2 spell@3");
    host.failAllocation(3);   // the second region's
    EXPECT_EQ(expand(), 0);
    EXPECT_EQ(text(), "a bcd");
    EXPECT_EQ(markers(), "block@0+5~0+4 spell=1@0 spell@2~1 spell=1@3~2 spell@4~3");
}

// One work area and one reallocation per region, however many characters it spells.
TEST_F(SpellExpansion, ReallocatesOncePerRegion) {
    load(std::string(5000, 'b'), "block@0+5000 spell=1@0");
    int before = host.allocations();
    expand();
    EXPECT_EQ(host.allocations() - before, 2);
    EXPECT_EQ(text().size(), 15000u);
}

// 5000 characters with 42-byte names would make 215,000 bytes: the spelling stops where
// the next name would take the text past what a block may hold, and the rest is
// delivered as it is, every position still within 16 bits.
TEST_F(SpellExpansion, FiveThousandCharactersStopAtTheTextLimit) {
    load(std::string(5000, 'z'), "block@0+5000 spell=1@0 rate=1@4999");
    EXPECT_EQ(expand(), 0);
    const size_t spelled = (kTextBufferMaxLength - 5000) / 42;   // 1435
    const size_t length = 5000 + spelled * 42;                   // 65270
    std::string expected;
    for (size_t i = 0; i < spelled; ++i) expected += kLongName + " ";
    expected += std::string(5000 - spelled, 'z');
    ASSERT_EQ(text().size(), length);
    EXPECT_TRUE(text() == expected);
    EXPECT_EQ(markers(), "block@0+" + std::to_string(length) + "~0+5000 spell=1@0 rate=1@" +
                             std::to_string(length - 1) + "~4999");
}

TEST_F(SpellExpansion, LaterRegionsStayAfterTheLimit) {
    std::string text5000 = std::string(2500, 'z') + "ab" + std::string(2498, 'z');
    load(text5000, "block@0+5000 spell=1@0 spell@2500 spell=1@2501");
    expand();
    // The first region alone passes the limit; the "b" after the second spell-on stays.
    EXPECT_EQ(text().substr(text().size() - 2499, 2), "bz");
}


// ---- Through the built-in lexicon ------------------------------------------------------

struct Named {
    const char *name;
    std::string text;
    std::string expanded;
};

void PrintTo(const Named &c, std::ostream *out) { *out << c.name; }

class SpellExpansionLexicon : public SpellExpansion, public testing::WithParamInterface<Named> {};

TEST_P(SpellExpansionLexicon, SpellsWithTheCharacterNames) {
    const Named &n = GetParam();
    load(n.text, "block@0+" + std::to_string(n.text.size()) + " spell=1@0");
    EXPECT_EQ(expandSpellRegions(block, res), 0);
    EXPECT_EQ(escapeBytes(text()), escapeBytes(n.expanded));
}

// A name shorter than its three-digit or two-digit key keeps the key's '~' filler; words
// of a name are joined by the no-break space 0xA0, so that each name holds one blank.
INSTANTIATE_TEST_SUITE_P(Cases, SpellExpansionLexicon, testing::Values(
    Named{"TwoLetters", "ab", "a be "},
    Named{"CapitalLetters", "AB", "a be "},
    Named{"Word", "Hola", "hache o ele a "},
    Named{"EnieNameIsLongerThanItsKey", "\xF1", "e\xF1" "e "},
    Named{"BlankHasAName", "a b", "a espacio be "},
    Named{"NameOfTwoWords", "w", "uve\xA0" "doble "},
    Named{"Digits", "42", "cuatro dos "}),
    [](const testing::TestParamInfo<Named> &info) { return std::string(info.param.name); });

TEST_F(SpellExpansion, FiveThousandLettersThroughTheLexicon) {
    load(std::string(5000, 'a'), "block@0+5000 spell=1@0 rate=1@4999");
    EXPECT_EQ(expandSpellRegions(block, res), 0);
    std::string expected;
    for (int i = 0; i < 5000; ++i) expected += "a ";
    EXPECT_TRUE(text() == expected);
    EXPECT_EQ(markers(), "block@0+10000~0+5000 spell=1@0 rate=1@9998~4999");
}

}  // namespace
