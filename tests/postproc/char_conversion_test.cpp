// SPDX-License-Identifier: MIT
#include <map>

#include "chunk_fixture.h"

namespace {

// Checks convertChunk, which rewrites a chunk of Windows-1252 text in place as code page 437 or
// look-alike bytes. Outside a text-mode region the sharp s grows to "ss" and the euro sign to
// "EUR", so the text behind them shifts and the markers must follow. Each test loads a text with a
// marker list through the fixture, runs the conversion once and compares status, bytes, markers or
// attribute counts. Further tests cover the full upper half of the code page and the limit at the
// buffer size.
struct Conversion {
    const char *name;
    std::string input;
    const char *markers;
    std::string output;
    const char *markersAfter;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of a dump of the struct.
void PrintTo(const Conversion &c, std::ostream *out) { *out << c.name; }


// Serves both TEST_P and TEST_F. The TEST_F bodies run without a parameter, so they must not call
// GetParam.
class CharConversion : public ChunkFixture, public testing::WithParamInterface<Conversion> {};

TEST_P(CharConversion, ConvertsAndExpands) {
    const Conversion &c = GetParam();
    load(c.input, c.markers);
    EXPECT_EQ(convertChunk(chunk, markers.head), 0);
    EXPECT_EQ(escapeBytes(chunkText()), escapeBytes(c.output));
    EXPECT_TRUE(terminated());
    // In the expected lists a moved marker reads new position, '~', old position: rate=5@6~5 went
    // from 5 to 6. The length in block@0+6 stays as loaded even when the text grows.
    EXPECT_EQ(markerText(), c.markersAfter);
}

// Literals are split after a hex escape when a hex digit follows, since "\xDFe" would be read as
// one longer escape. In ExpansionResumesAfterTheRegion only byte 1 lies in the region: the first
// sharp s grows and pushes both markers on by one, the second becomes the single byte 0xE1, and
// the third grows again while its marker stays on its first s.
INSTANTIATE_TEST_SUITE_P(Cases, CharConversion, testing::Values(
    // A marker behind the expansion moves with its character; one on the sharp s stays.
    Conversion{"SharpSBecomesSs", "Stra\xDF" "e", "block@0+6 pitch=1@4 rate=5@5", "Strasse",
               "block@0+6 pitch=1@4 rate=5@6~5"},
    Conversion{"EuroBecomesEur", "5 \x80", "block@0+3", "5 EUR", "block@0+3"},
    Conversion{"CedillaCapitalIsOneByte", "\xC7" "a", "block@0+2 rate=1@1", "\x80" "a", "block@0+2 rate=1@1"},
    Conversion{"TabReturnAndLineFeedBecomeBlanks", "a\tb\rc\nd", "block@0+7", "a b c d", "block@0+7"},
    Conversion{"LowControlBytesBecomeBlanks", "\x01" "a" "\x0D", "block@0+3", " a ", "block@0+3"},
    Conversion{"ControlBytesFrom0EAndDeleteStay", "\x0E\x1F\x7F", "block@0+3", "\x0E\x1F\x7F", "block@0+3"},
    Conversion{"DegreeSignOutsideIsABlank", "5\xB0", "block@0+2", "5 ", "block@0+2"},
    Conversion{"DegreeSignInsideIsF8", "5\xB0", "block@0+2 text-mode=1@0", "5\xF8", "block@0+2 text-mode=1@0"},
    Conversion{"SuperscriptTwoOutsideIsABlank", "m\xB2", "block@0+2", "m ", "block@0+2"},
    Conversion{"NothingExpandsInsideARegion", "\t\x80\xDF", "block@0+3 text-mode=2@0", "\t\x80\xE1",
               "block@0+3 text-mode=2@0"},
    Conversion{"ExpansionResumesAfterTheRegion", "\xDF\xDF\xDF", "block@0+3 text-mode=1@1 text-mode@2",
               "ss\xE1ss", "block@0+3 text-mode=1@2~1 text-mode@3~2"},
    Conversion{"SpanishLetters", "\xE1\xE9\xED\xF3\xFA\xF1\xD1\xFC\xBF\xA1", "block@0+10",
               "\xA0\x82\xA1\xA2\xA3\xA4\xA5\x81\xA8\xAD", "block@0+10"},
    Conversion{"LookAlikes", "\x93" "a" "\x94\x92\xC0\xC8\xCC\xD2\xD9\x8A", "block@0+10", "\"a\"'AEIOUS", "block@0+10"},
    Conversion{"AsciiUnchanged", "Hola, mundo.", "block@0+12", "Hola, mundo.", "block@0+12"}),
    [](const testing::TestParamInfo<Conversion> &info) { return std::string(info.param.name); });

// The code page table, entry by entry, from its five groups: every byte from 0x80 up is
// in exactly one, and inside a region it converts to exactly that.
TEST_F(CharConversion, TableMatchesItsGroups) {
    // Filled by put, which maps a range to one code, or each byte to itself when the code is
    // negative. The emplace fails for a byte already listed, so an overlap between groups is
    // reported with its number.
    std::map<int, int> expected;
    auto put = [&](int from, int to, int code) {
        for (int c = from; c <= to; ++c) EXPECT_TRUE(expected.emplace(c, code < 0 ? c : code).second) << c;
    };
    // Same character in code page 437.
    const int cp437[][2] = {
        {0x83, 0x9F}, {0xA1, 0xAD}, {0xA2, 0x9B}, {0xA3, 0x9C}, {0xA5, 0x9D}, {0xA7, 0x15}, {0xAA, 0xA6},
        {0xAB, 0xAE}, {0xAC, 0xAA}, {0xB0, 0xF8}, {0xB1, 0xF1}, {0xB5, 0xE6}, {0xB7, 0xFA}, {0xBA, 0xA7},
        {0xBB, 0xAF}, {0xBC, 0xAC}, {0xBD, 0xAB}, {0xBF, 0xA8}, {0xC4, 0x8E}, {0xC5, 0x8F}, {0xC6, 0x92},
        {0xC7, 0x80}, {0xC9, 0x90}, {0xD1, 0xA5}, {0xD6, 0x99}, {0xDC, 0x9A}, {0xDF, 0xE1}, {0xE0, 0x85},
        {0xE1, 0xA0}, {0xE2, 0x83}, {0xE4, 0x84}, {0xE5, 0x86}, {0xE6, 0x91}, {0xE7, 0x87}, {0xE8, 0x8A},
        {0xE9, 0x82}, {0xEA, 0x88}, {0xEB, 0x89}, {0xEC, 0x8D}, {0xED, 0xA1}, {0xEE, 0x8C}, {0xEF, 0x8B},
        {0xF1, 0xA4}, {0xF2, 0x95}, {0xF3, 0xA2}, {0xF4, 0x93}, {0xF6, 0x94}, {0xF7, 0xF6}, {0xF9, 0x97},
        {0xFA, 0xA3}, {0xFB, 0x96}, {0xFC, 0x81}, {0xFF, 0x98}};
    for (auto &pair : cp437) put(pair[0], pair[0], pair[1]);
    // ASCII look-alikes.
    const int alike[][3] = {
        {0x82, 0x82, ','}, {0x84, 0x84, '"'}, {0x88, 0x88, '^'}, {0x8A, 0x8A, 'S'}, {0x8B, 0x8B, '<'},
        {0x8C, 0x8C, 'E'}, {0x91, 0x91, '`'}, {0x92, 0x92, '\''}, {0x93, 0x94, '"'}, {0x98, 0x98, '~'},
        {0x9A, 0x9A, 's'}, {0x9B, 0x9B, '>'}, {0x9C, 0x9C, 'e'}, {0x9F, 0x9F, 'Y'}, {0xA6, 0xA6, '|'},
        {0xAD, 0xAD, '-'}, {0xB4, 0xB4, '\''}, {0xC0, 0xC3, 'A'}, {0xC8, 0xC8, 'E'}, {0xCA, 0xCB, 'E'},
        {0xCC, 0xCF, 'I'}, {0xD0, 0xD0, 'D'}, {0xD2, 0xD5, 'O'}, {0xD7, 0xD7, 'x'}, {0xD9, 0xDB, 'U'},
        {0xDD, 0xDD, 'Y'}, {0xE3, 0xE3, 'a'}, {0xF0, 0xF0, 'd'}, {0xF5, 0xF5, 'o'}, {0xFD, 0xFD, 'y'}};
    for (auto &range : alike) put(range[0], range[1], range[2]);
    // Blanks.
    const int blank[][2] = {{0x81, 0x81}, {0x85, 0x87}, {0x89, 0x89}, {0x8D, 0x90}, {0x95, 0x97}, {0x99, 0x99},
                            {0x9D, 0x9E}, {0xA0, 0xA0}, {0xA4, 0xA4}, {0xA8, 0xA9}, {0xAE, 0xAF}, {0xB6, 0xB6},
                            {0xB8, 0xB9}, {0xBE, 0xBE}, {0xD8, 0xD8}, {0xF8, 0xF8}, {0xFE, 0xFE}};
    for (auto &range : blank) put(range[0], range[1], 0x20);
    // Kept as they are, and the euro sign.
    put(0xB2, 0xB3, -1);
    put(0xDE, 0xDE, -1);
    put(0x80, 0x80, 0x80);
    // With no overlaps and every listed byte at 0x80 or above, 128 entries mean that no byte of
    // the upper half was left out. Otherwise the lookup below would insert a 0 for the missing
    // byte and compare against that.
    ASSERT_EQ(expected.size(), 128u);

    std::string all;
    for (int c = 0x80; c <= 0xFF; ++c) all += char(c);
    // The region starts at byte 0, so neither 0x80 nor 0xDF expands and the result for byte c
    // stays at index c - 0x80.
    load(all, "block@0+128 text-mode=1@0");
    ASSERT_EQ(convertChunk(chunk, markers.head), 0);
    for (int c = 0x80; c <= 0xFF; ++c) EXPECT_EQ(int(text[c - 0x80]), expected[c]) << std::hex << c;
}

// ---- Capacity ----------------------------------------------------------------------------

struct Capacity {
    const char *name;
    std::string input;
    int32_t status;
    uint16_t last;
};
void PrintTo(const Capacity &c, std::ostream *out) { *out << c.name; }


class CharConversionCapacity : public ChunkFixture, public testing::WithParamInterface<Capacity> {};

// The chunk's end, where its NUL sits, has to stay below 1280. With 1276 letters and a euro sign
// the end moves from 1277 to 1279 and fits; one more letter would take it from 1278 to 1280, so
// the call returns -1 and the end stays at 1278.
TEST_P(CharConversionCapacity, ExpandsOnlyBelowTheBufferSize) {
    const Capacity &c = GetParam();
    load(c.input, "block@0+1");
    EXPECT_EQ(convertChunk(chunk, markers.head), c.status);
    // Also when an expansion does not fit, the chunk stays whole: its length and its NUL
    // agree, and the expansion that did not fit keeps its first byte.
    EXPECT_EQ(chunk.last, c.last);
    EXPECT_EQ(text[c.last], 0);
}

// In the two grown cases the leading sharp s has already added a byte when the euro sign is
// reached, so the limit must be tested against the current end: 1276 grows to 1277, then to 1279.
// In the refused case that first expansion remains, which is why 1277 loaded bytes end at 1278.
INSTANTIATE_TEST_SUITE_P(Cases, CharConversionCapacity, testing::Values(
    Capacity{"EuroEndsOneBelowTheSize", std::string(1276, 'a') + "\x80", 0, 1279},
    Capacity{"EuroWouldReachTheSize", std::string(1277, 'a') + "\x80", -1, 1278},
    Capacity{"GrownChunkEndsOneBelowTheSize", "\xDF" + std::string(1274, 'a') + "\x80", 0, 1279},
    Capacity{"GrownChunkWouldReachTheSize", "\xDF" + std::string(1275, 'a') + "\x80", -1, 1278}),
    [](const testing::TestParamInfo<Capacity> &info) { return std::string(info.param.name); });

// ---- Buffers and marker list ---------------------------------------------------------------

TEST_F(CharConversion, EndPositionCountMovesWithTheEnd) {
    // The closing text-mode marker sits at 3, one past the last character, so its count belongs to
    // the position of the NUL. "EUR" moves the end to 5; the count must arrive there and leave
    // nothing at 3 or 4, which are now letters.
    load("5 \x80", "block@0+3 text-mode@3");
    ASSERT_EQ(attributes[3], 1);
    ASSERT_EQ(convertChunk(chunk, markers.head), 0);
    EXPECT_EQ(attributes[5], 1);
    EXPECT_EQ(attributes[3], 0);
    EXPECT_EQ(attributes[4], 0);
    EXPECT_EQ(text[5], 0);
}

// The attribute bytes are for the host; the pass goes by the markers' positions, whatever
// the buffer holds.
TEST_F(CharConversion, AttributeBytesDoNotSteerTheWalk) {
    load("\xDF" "ab", "block@0+3 rate=1@2");
    // These counts contradict the list, which has one marker at 0, none at 1 and one at 2. Taking
    // them as the number of markers to move would shift the wrong ones.
    attributes[0] = 200;
    attributes[1] = 7;
    attributes[2] = 255;
    EXPECT_EQ(convertChunk(chunk, markers.head), 0);
    EXPECT_EQ(chunkText(), "ssab");
    EXPECT_EQ(markerText(), "block@0+3 rate=1@3~2");
}

// More than 255 markers on one character: its attribute byte stays at 255, and the
// markers beyond that still move with their character, as does every marker after them.
TEST_F(CharConversion, SaturatedCountStillMovesEveryMarkerOfItsCharacter) {
    std::string before = "block@0+3", after = "block@0+3";
    // The euro sign in front adds two bytes, so each of the 300 markers must go from 1 to 3.
    for (int i = 0; i < 300; ++i) before += " rate=1@1", after += " rate=1@3~1";
    load("\x80" "ab", before + " pitch=2@2");
    // Confirms that the count really is saturated; otherwise the test would not reach the case it
    // is meant for.
    ASSERT_EQ(attributes[1], 0xFF);
    EXPECT_EQ(convertChunk(chunk, markers.head), 0);
    EXPECT_EQ(chunkText(), "EURab");
    EXPECT_EQ(markerText(), after + " pitch=2@4~2");
}

TEST_F(CharConversion, ChunkFillingTheBufferIsRefused) {
    load(std::string(10, 'a'), "block@0+10");
    // Set by hand after loading, so the end already equals the buffer size although the text is
    // short. There is nothing to expand here: the refusal comes from the length alone, and the
    // length must be left as it was.
    chunk.last = kMessageBufferSize;
    EXPECT_EQ(convertChunk(chunk, markers.head), -1);
    EXPECT_EQ(chunk.last, kMessageBufferSize);
}

}  // namespace
