// SPDX-License-Identifier: MIT
#include "chunk_fixture.h"

namespace {

// The engine's sequences, spelled out byte by byte.
const std::string kQuote = "\x20\x11\x22\x20";
// This and the next two belong to text-mode kinds 1, 2 and 3. The same bytes open and close a
// region, so the closing side must repeat the kind that was opened.
const std::string kMode = "\x20\x11\x2F\x20";
const std::string kPlus = "\x20\x11\x2F\x2B\x20";
const std::string kTilde = "\x11\x2F\x7E";
// Spell and pronunciation also use one sequence for both on and off; an unpaired one would leave
// the mode reversed for the text that follows.
const std::string kSpell = "\x20\x0F\x53\x20";
const std::string kPron = "\x20\x0F\x41\x20";

// One pass over a chunk: the text and markers going in, the text expected out and, where it
// matters, the markers' new positions.
struct Insertion {
    const char *name;
    std::string input;
    const char *markers;
    std::string output;
    const char *markersAfter;   // null: not checked
};
void PrintTo(const Insertion &c, std::ostream *out) { *out << c.name; }


class ControlSequences : public ChunkFixture, public testing::WithParamInterface<Insertion> {};

TEST_P(ControlSequences, WritesTheEngineSequences) {
    const Insertion &c = GetParam();
    load(c.input, c.markers);
    EXPECT_EQ(insertControlSequences(chunk, markers.head), 0);
    EXPECT_EQ(escapeBytes(chunkText()), escapeBytes(c.output));
    // The text grows in place, so the NUL has to move along with the new end.
    EXPECT_TRUE(terminated());
    if (c.markersAfter) {
        EXPECT_EQ(markerText(), c.markersAfter);
    }
}

// A quote inserts 4 bytes, so a marker at 2 moves to 6 and its input position stays 2, written
// 6~2. Pronunciation gives way to spell: spell on first closes it, and spell off opens it again,
// as the third case with pron shows. The p-value goes out as a digit, 3 as 0x33, but the part of
// speech as the byte itself, 86 as 0x56.
INSTANTIATE_TEST_SUITE_P(Cases, ControlSequences, testing::Values(
    // A marker listed after the sequence at the same position points past it.
    Insertion{"QuoteAtTheStart", "hola", "block@0+4 quote@0 rate=5@0", kQuote + "hola", "block@0+4 quote@0 rate=5@4~0"},
    Insertion{"LaterMarkersMoveByAllInserted", "abcd", "block@0+4 quote@0 rate=1@2 pitch=2@3", kQuote + "abcd",
              "block@0+4 quote@0 rate=1@6~2 pitch=2@7~3"},
    Insertion{"RegionOfKind2", "abcd", "block@0+4 text-mode=2@1 text-mode@3", "a" + kPlus + "bc" + kPlus + "d", nullptr},
    Insertion{"RegionOfKind3", "abcd", "block@0+4 text-mode=3@1 text-mode@3", "a" + kTilde + "bc" + kTilde + "d",
              nullptr},
    Insertion{"RegionOfKind1", "abcd", "block@0+4 text-mode=1@1 text-mode@3", "a" + kMode + "bc" + kMode + "d", nullptr},
    Insertion{"ClosingMarkerFirst", "abc", "block@0+3 text-mode@1", "a" + kMode + "bc", nullptr},
    Insertion{"ClosingRepeatsTheLastKindOpened", "abcd", "block@0+4 text-mode=2@1 text-mode@2 text-mode@3",
              "a" + kPlus + "b" + kPlus + "c" + kPlus + "d", nullptr},
    Insertion{"SpellLeftOnIsClosedAtTheEnd", "abc", "block@0+3 spell=1@1", "a" + kSpell + "bc" + kSpell, nullptr},
    Insertion{"SpellOnAndOff", "abc", "block@0+3 spell=1@1 spell@2", "a" + kSpell + "b" + kSpell + "c", nullptr},
    Insertion{"PronunciationThenSpellOnAndOff", "abcd", "block@0+4 pron=1@1 spell=1@2 spell@3",
              "a" + kPron + "b" + kPron + kSpell + "c" + kSpell + kPron + "d" + kPron, nullptr},
    Insertion{"PronunciationInsideSpellSaysNothing", "abcd", "block@0+4 spell=1@1 pron=1@2 pron@3",
              "a" + kSpell + "bcd" + kSpell, nullptr},
    Insertion{"PronunciationLeftOnInsideSpell", "abc", "block@0+3 spell=1@1 pron=1@2",
              "a" + kSpell + "bc" + kSpell + kPron, nullptr},
    Insertion{"PartOfSpeech", "ab", "block@0+2 pos=86@1", "a\x20\x11\x40\x56\x20" "b", nullptr},
    Insertion{"PValue", "ab", "block@0+2 p-value=3@0", "\x20\x11\x50\x33\x20" "ab", nullptr},
    Insertion{"SequencesAtOnePlaceInMarkerOrder", "ab", "block@0+2 p-value=2@1 quote@1",
              "a\x20\x11\x50\x32\x20" + kQuote + "b", nullptr},
    // The chunker's closing marker sits at the end position, after the last character.
    Insertion{"MarkerAtTheEndPositionIsNotReached", "ab", "block@0+2 text-mode=1@0 text-mode@2", kMode + "ab",
              nullptr},
    Insertion{"OtherMarkersInsertNothing", "ab", "block@0+2 rate=1@0 speaker=3@1 bookmark=4@1", "ab",
              "block@0+2 rate=1@0 speaker=3@1 bookmark=4@1"}),
    [](const testing::TestParamInfo<Insertion> &info) { return std::string(info.param.name); });

TEST_F(ControlSequences, AttributesFollowTheirCharacters) {
    // Before the pass 'a' counts 1, the block start, and 'b' counts 2. Four inserted bytes then
    // take 'b' from 1 to 5.
    load("ab", "block@0+2 quote@1 rate=1@1");
    ASSERT_EQ(insertControlSequences(chunk, markers.head), 0);
    // 'b' and the count of its markers are now at 5; the sequence's bytes carry none.
    EXPECT_EQ(attributes[0], 1);
    EXPECT_EQ(attributes[1], 0);
    EXPECT_EQ(attributes[4], 0);
    EXPECT_EQ(attributes[5], 2);
}

// The chunker's closing text-mode marker sits at the end position. Conversion grows the
// chunk before it, and the marker moves with the end, so insertion still finds it behind
// the last character.
TEST_F(ControlSequences, TheEndMarkerStaysAtTheEndAfterConversionGrewTheChunk) {
    // The literal is split because a hex escape takes every hex digit that follows, and would
    // swallow "ab".
    load("\x80" "ab", "block@0+3 text-mode@3");
    ASSERT_EQ(convertChunk(chunk, markers.head), 0);
    EXPECT_EQ(insertControlSequences(chunk, markers.head), 0);
    EXPECT_EQ(escapeBytes(chunkText()), "EURab");
    // Conversion turned one byte into three, so the end moved from 3 to 5 while the marker's input
    // position stayed 3.
    EXPECT_EQ(markerText(), "block@0+3 text-mode@5~3");
}

// The attribute bytes are for the host; the pass goes by the markers' positions, whatever
// the buffer holds.
TEST_F(ControlSequences, AttributeBytesDoNotSteerTheWalk) {
    load("ab", "block@0+2 quote@1");
    // Changed after load(), which fills the attribute bytes with the correct counts.
    attributes[0] = 100;
    attributes[1] = 100;
    EXPECT_EQ(insertControlSequences(chunk, markers.head), 0);
    EXPECT_EQ(escapeBytes(chunkText()), escapeBytes("a" + kQuote + "b"));
}

// More than 255 markers on one character: the ones beyond its saturated count are still
// its own, so the sequences of the next character still go in front of that character.
TEST_F(ControlSequences, SaturatedCountKeepsLaterMarkersInStep) {
    std::string before = "block@0+2", after = "block@0+2";
    // Both strings get the same 300 markers, since those on the first character must not move.
    // With the block start that makes 301 on one position.
    for (int i = 0; i < 300; ++i) before += " rate=1@0", after += " rate=1@0";
    load("ab", before + " quote@1 pitch=2@1");
    // Without a saturated count the test would show nothing, so it stops here if the setup did not
    // produce one.
    ASSERT_EQ(attributes[0], 0xFF);
    EXPECT_EQ(insertControlSequences(chunk, markers.head), 0);
    EXPECT_EQ(escapeBytes(chunkText()), escapeBytes("a" + kQuote + "b"));
    // The quote keeps position 1, where its sequence begins; the pitch listed after it moves past
    // the 4 bytes to 5.
    EXPECT_EQ(markerText(), after + " quote@1 pitch=2@" + std::to_string(1 + kQuote.size()) + "~1");
}

// ---- Chunks without text -----------------------------------------------------------------

struct Standalone {
    const char *name;
    const char *markers;
    int32_t status;
    std::string output;
};
void PrintTo(const Standalone &c, std::ostream *out) { *out << c.name; }


class ControlSequencesStandalone : public ChunkFixture, public testing::WithParamInterface<Standalone> {};

TEST_P(ControlSequencesStandalone, GiveTheCodeItsText) {
    const Standalone &c = GetParam();
    // An empty text gives a chunk of length 0, the form a standalone code arrives in.
    load("", c.markers);
    EXPECT_EQ(insertControlSequences(chunk, markers.head), c.status);
    EXPECT_EQ(escapeBytes(chunkText()), escapeBytes(c.output));
    EXPECT_TRUE(terminated());
}

// Articulation writes 'A' and its value as a character, so 80 gives "AP" and 81 "AQ". The first
// name or articulation in the list decides, and markers of other types are passed over. An empty
// name is a failure, while a chunk with neither code succeeds without text.
INSTANTIATE_TEST_SUITE_P(Cases, ControlSequencesStandalone, testing::Values(
    Standalone{"ArticulationP", "articulation=80@0", 0, "AP"},
    Standalone{"NameCode", "name=juan@0", 0, "juan"},
    Standalone{"FirstOfNameAndArticulation", "rate=1@0 name=ana@0 articulation=80@0", 0, "ana"},
    Standalone{"ArticulationBeforeName", "articulation=81@0 name=ana@0", 0, "AQ"},
    Standalone{"NoTextForABeep", "text-mode=1@0 beep=3@0", 0, ""},
    Standalone{"EmptyNameFails", "name=@0", -1, ""}),
    [](const testing::TestParamInfo<Standalone> &info) { return std::string(info.param.name); });

// The NUL needs a byte too, so the longest name that fits is one byte shorter than the buffer. On
// failure the chunk stays empty.
TEST_F(ControlSequencesStandalone, NameMustBeShorterThanTheBuffer) {
    load("", "name=" + std::string(kMessageBufferSize, 'n') + "@0");
    EXPECT_EQ(insertControlSequences(chunk, markers.head), -1);
    EXPECT_EQ(chunk.last, 0);
    // load() first releases the markers of the previous attempt, so one test can load twice.
    load("", "name=" + std::string(kMessageBufferSize - 1, 'n') + "@0");
    EXPECT_EQ(insertControlSequences(chunk, markers.head), 0);
    EXPECT_EQ(chunk.last, kMessageBufferSize - 1);
    EXPECT_TRUE(terminated());
}

TEST_F(ControlSequencesStandalone, ArticulationNeedsMoreThanTwoBytes) {
    load("", "articulation=80@0");
    // Set after load(), which resets the capacity. Two characters and the NUL need 3 bytes, so 2
    // must fail and leave the chunk empty for the second attempt.
    chunk.capacity = 2;
    EXPECT_EQ(insertControlSequences(chunk, markers.head), -1);
    EXPECT_EQ(chunk.last, 0);
    chunk.capacity = 3;
    EXPECT_EQ(insertControlSequences(chunk, markers.head), 0);
    EXPECT_EQ(chunk.last, 2);
}

// ---- Capacity ------------------------------------------------------------------------------

struct Capacity {
    const char *name;
    size_t length;
    const char *marker;
    int32_t status;
    uint16_t last;
};
void PrintTo(const Capacity &c, std::ostream *out) { *out << c.name; }


class ControlSequencesCapacity : public ChunkFixture, public testing::WithParamInterface<Capacity> {};

TEST_P(ControlSequencesCapacity, InsertOnlyBelowTheBufferSize) {
    const Capacity &c = GetParam();
    // The block start says one byte whatever the text's length; load() takes the chunk's length
    // from the text itself.
    load(std::string(c.length, 'a'), std::string("block@0+1 ") + c.marker);
    EXPECT_EQ(insertControlSequences(chunk, markers.head), c.status);
    // A sequence that does not fit is left out; the chunk's length and NUL still agree.
    EXPECT_EQ(chunk.last, c.last);
    EXPECT_EQ(text[c.last], 0);
}

// The quote takes 1275 to 1279, which fits, and 1276 to 1280, which does not. Spell needs 4 bytes
// at the start and 4 at the end: 1271 ends at 1279, while 1272 gets its opening sequence, stands
// at 1276 and has no room for the closing one.
INSTANTIATE_TEST_SUITE_P(Cases, ControlSequencesCapacity, testing::Values(
    Capacity{"QuoteEndsOneBelowTheSize", 1275, "quote@0", 0, 1279},
    Capacity{"QuoteWouldReachTheSize", 1276, "quote@0", -1, 1276},
    Capacity{"ClosingSpellEndsOneBelowTheSize", 1271, "spell=1@0", 0, 1279},
    Capacity{"ClosingSpellWouldReachTheSize", 1272, "spell=1@0", -1, 1276}),
    [](const testing::TestParamInfo<Capacity> &info) { return std::string(info.param.name); });

}  // namespace
