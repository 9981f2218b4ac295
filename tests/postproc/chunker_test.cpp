// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "marker_notation.h"
#include "postproc/postproc.h"

namespace {

// Runs cutNextChunk on short texts and compares the chunk and the remainder with expected marker
// lists, all written in the marker notation. A test parses notation into a list, cuts once or
// several times, turns the results back into strings and releases the markers. The read modes live
// in the fixture, so a second cut in the same test starts from what the first one left there, and
// a test that needs other modes sets them before cutting. After each test the fake host must hold
// no live blocks and report no faults.
class ChunkerTest : public testing::Test {
protected:
    // Holds both marker lists as strings, so an outcome stays valid after cut() has released the
    // markers themselves.
    struct Outcome {
        int32_t status;
        uint16_t length;
        std::string chunk;
        std::string rest;
    };

    // Makes one cut and takes the result apart. The text has to begin at the block start's output
    // position: "b cd" goes with block@20+4, because the notation keeps absolute positions while
    // the text is only what remains.
    Outcome cut(const std::string &text, const std::string &notation) {
        MarkerList list = parseMarkers(res, notation);
        // The length starts at 99, so a case that expects 0 passes only if the cut wrote it.
        ChunkCut chunk{99, nullptr};
        int32_t status = cutNextChunk(modes, text.c_str(), list, res, chunk);
        // Both lists have to be described before the two releases below, since the strings are
        // built by walking the markers.
        Outcome outcome{status, chunk.length, describeChain(chunk.markers), describeList(list)};
        markerReleaseChain(res, chunk.markers);
        markerListReleaseAll(res, list);
        return outcome;
    }

    void TearDown() override {
        // cut() releases both the chunk's chain and the remaining list, so a block still alive
        // here was dropped somewhere on the way.
        EXPECT_EQ(host.liveBlocks(), 0u);
        EXPECT_TRUE(host.faults().empty());
    }

    // Must stay declared before res: members are initialised in order of declaration, and res is
    // built from the host.
    FakeHost host;
    HostResources res = resourcesOf(host);
    // No mode is on at the start and reading is by sentence, so a case sets only what differs from
    // that.
    ReadModeState modes{0, 0, 0, kReadSentence, kDefaultTagMask};
};

// One cut: the remaining text and its markers in, the chunk and the remainder out.
struct Cut {
    const char *name;
    std::string text;
    int32_t readMode;
    const char *markers;
    uint16_t length;
    const char *chunk;
    // An empty string means the cut took the whole list.
    const char *rest;
};
// GoogleTest finds this overload by argument type and prints the case's name in a failure instead
// of the struct's raw bytes.
void PrintTo(const Cut &c, std::ostream *out) { *out << c.name; }


// GoogleTest wants these names unique within the suite and made of letters and digits, so a new
// case needs a name of its own in that form.
std::string cutName(const testing::TestParamInfo<Cut> &info) { return info.param.name; }

// ---- Read modes ------------------------------------------------------------------------

class ChunkerReadModes : public ChunkerTest, public testing::WithParamInterface<Cut> {};

TEST_P(ChunkerReadModes, CutsTheNaturalChunk) {
    const Cut &c = GetParam();
    // Has to come before the cut, which works from the fixture's modes and can change them again
    // when it passes a read-mode marker.
    modes.readMode = c.readMode;
    Outcome o = cut(c.text, c.markers);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.length, c.length);
    EXPECT_EQ(o.chunk, c.chunk);
    EXPECT_EQ(o.rest, c.rest);
}

// In the first case two blanks and "a" make 3 bytes, so the remainder starts at 3 with the one
// letter left. When nothing is left the original block start goes out with the chunk and the
// remainder is empty. With spelling on, a word reaches to the next word-run marker: the one at 6
// ends the chunk there, and spell=1 is stated again at 6 for the remainder.
INSTANTIATE_TEST_SUITE_P(Cases, ChunkerReadModes, testing::Values(
    Cut{"SpellTakesBlanksAndOneLetter", "  ab", kReadSpell, "block@0+4", 3, "block@0+3", "block@3+1"},
    Cut{"SpellLastLetterTakesTheList", "b", kReadSpell, "block@3+1", 1, "block@3+1", ""},
    Cut{"SpellInsideRegionTakesTheRegion", "abc def", kReadSpell, "block@0+7 text-mode=1@0 text-mode@5", 5,
        "block@0+5 text-mode=1@0 text-mode@5", "block@5+2 text-mode=1@5 text-mode@5"},
    // Spelled text: one name and the blanks before it; the input advances by one per blank.
    Cut{"SpellWithSpellOnTakesOneName", " a~ be ", kReadSpell, "block@0+7~0+2 spell=1@0", 3,
        "block@0+3~0+1 spell=1@0", "block@3+4~1+1 spell=1@3~1"},
    Cut{"WordTakesBlanksAndOneWord", "  hola mundo", kReadWord, "block@0+12", 6, "block@0+6", "block@6+6"},
    Cut{"WordLastWordTakesTheList", " mundo", kReadWord, "block@6+6", 6, "block@6+6", ""},
    Cut{"WordWithSpellOnEndsAtSecondWordRun", "a~ be ce~ de ", kReadWord,
        "block@0+13 spell=1@0 word-run@0 word-run@6", 6, "block@0+6 spell=1@0 word-run@0",
        "block@6+7 spell=1@6 word-run@6"},
    Cut{"WordWithSpellOnAndOneRunTakesAll", "a~ be ", kReadWord, "block@0+6 spell=1@0 word-run@0", 6,
        "block@0+6 spell=1@0 word-run@0", ""},
    Cut{"SentenceToTheEndReturnsWholeList", "hola", kReadSentence, "block@0+4 rate=5@2", 4, "block@0+4 rate=5@2", ""},
    Cut{"TerminatorToTheEndReturnsWholeList", "hola", kReadTerminator, "block@0+4 rate=5@2", 4,
        "block@0+4 rate=5@2", ""},
    Cut{"UnknownModeReadsAsSentence", "hola mundo", 9, "block@0+10", 10, "block@0+10", ""}),
    cutName);

// A read-mode marker takes effect in the chunk it opens, not in the one it ends. The 20 letters
// before it are still cut in sentence mode; the next cut passes the marker, switches to words and
// takes only "b".
TEST_F(ChunkerReadModes, ReadModeMarkerCutsAndRulesTheNextChunk) {
    std::string text = std::string(20, 'a') + "b cd";
    Outcome first = cut(text, "block@0+24 read-mode=1@20");
    EXPECT_EQ(first.length, 20);
    EXPECT_EQ(first.rest, "block@20+4 read-mode=1@20");
    // The marker at 20 is still in the remainder, so the first cut must not have applied it.
    EXPECT_EQ(modes.readMode, kReadSentence);

    // The second text is the last 4 bytes of the first one, matching the block start at 20 in
    // first.rest.
    Outcome second = cut("b cd", first.rest);
    EXPECT_EQ(modes.readMode, kReadWord);
    EXPECT_EQ(second.length, 1);
    EXPECT_EQ(second.chunk, "block@20+1 read-mode=1@20");
    EXPECT_EQ(second.rest, "block@21+3");
}

// The spell marker lies on the blanks in front of the name, and the cut has to notice it before it
// decides how much to take. With spelling off, the same text would give two blanks and one letter,
// a length of 3.
TEST_F(ChunkerReadModes, SpellMarkerAmongLeadingBlanksSetsCarriedSpell) {
    modes.readMode = kReadSpell;
    modes.spell = 0;
    Outcome o = cut("  be ce ", "block@0+8 spell=1@0");
    EXPECT_EQ(o.length, 4);   // the blanks and one name, not one letter
    EXPECT_EQ(modes.spell, 1);
}

// ---- Break markers ---------------------------------------------------------------------

struct Break {
    int32_t type;
    bool cuts;
};

class ChunkerBreakMarkers : public ChunkerTest, public testing::WithParamInterface<Break> {};

TEST_P(ChunkerBreakMarkers, CutBeforeThemOnlyWhenTheyBreak) {
    // The type's own name is used to write the notation, so the parser finds the same type again.
    // The value 1 suits every type here: for a name marker it becomes the one-character name "1".
    std::string marker = std::string(markerTypeName(GetParam().type)) + "=1@5";
    Outcome o = cut("hola mundo", "block@0+10 " + marker);
    EXPECT_EQ(o.length, GetParam().cuts ? 5 : 10) << marker;
    // A marker that breaks stays in the remainder, at its first position; one that does not goes
    // out with the chunk and leaves nothing.
    EXPECT_EQ(o.rest, GetParam().cuts ? "block@5+5 " + marker : "") << marker;
}

INSTANTIATE_TEST_SUITE_P(Types, ChunkerBreakMarkers, testing::Values(
    Break{kMarkerName, true}, Break{kMarkerReadMode, true}, Break{kMarkerSValue, true},
    Break{kMarkerSpeaker, true}, Break{kMarkerWait, true}, Break{kMarkerReset, true}, Break{kMarkerStyle, true},
    Break{kMarkerArticulation, true}, Break{kMarkerBeep, true}, Break{kMarkerTone, true},
    Break{kMarkerWordRun, false}, Break{kMarkerQuote, false}, Break{kMarkerPartOfSpeech, false},
    Break{kMarkerRate, false}, Break{kMarkerPitch, false}, Break{kMarkerVolume, false},
    Break{kMarkerPValue, false}, Break{kMarkerPause, false}, Break{kMarkerBookmark, false}));

// A break at the chunk's first position has no text before it to cut off, so the speaker marker
// goes out with the text it applies to.
TEST_F(ChunkerBreakMarkers, SpeakerAtTheStartDoesNotCut) {
    Outcome o = cut("hola mundo", "block@0+10 speaker=3@0");
    EXPECT_EQ(o.length, 10);
    EXPECT_EQ(o.chunk, "block@0+10 speaker=3@0");
}

// ---- Standalone chunks -----------------------------------------------------------------

class ChunkerStandalone : public ChunkerTest, public testing::WithParamInterface<Cut> {};

// A code at the chunk's start is delivered alone: no text is used, and the remainder keeps a block
// start over the same output bytes. The next cut therefore gets the same text pointer again.
TEST_P(ChunkerStandalone, TakeTheMarkersUpToTheCode) {
    const Cut &c = GetParam();
    modes.readMode = c.readMode;
    Outcome o = cut(c.text, c.markers);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.length, 0);
    EXPECT_EQ(o.chunk, c.chunk);
    EXPECT_EQ(o.rest, c.rest);
}

// The block start moves only in the input. In MovesBlockStartPastTheCode the beep covers input 0
// to 5, so the remainder reads 5+4 of the original 9 while its output stays 0+4. In
// CarriesTheTextModeRegion the beep ends at 2+3=5, leaving 10 of 15 input bytes, and the region is
// stated again at input 5. CarriesAllThreeInOrder shows that the restated markers come as
// pronunciation, spell, text mode, whatever order they had before.
INSTANTIATE_TEST_SUITE_P(Cases, ChunkerStandalone, testing::Values(
    Cut{"Beep", "hola", kReadSentence, "block@0+4 beep=5@0", 0, "beep=5@0", "block@0+4"},
    Cut{"BeepAfterReadMode", "hola", kReadSentence, "block@0+4 read-mode=1@0 beep=5@0", 0,
        "read-mode=1@0 beep=5@0", "block@0+4"},
    Cut{"NameCode", "hola", kReadSentence, "block@0+4 name=juan@0", 0, "name=juan@0", "block@0+4"},
    Cut{"Articulation", "hola", kReadSentence, "block@0+4 articulation=80@0", 0, "articulation=80@0", "block@0+4"},
    Cut{"ToneLeavesLaterMarkersOfTheRun", "hola", kReadSentence, "block@0+4 rate=5@0 tone=3@0 pitch=2@0", 0,
        "rate=5@0 tone=3@0", "block@0+4 pitch=2@0"},
    Cut{"MovesBlockStartPastTheCode", "hola", kReadSentence, "block@0+4~0+9 beep=1@0~0+5", 0, "beep=1@0~0+5",
        "block@0+4~5+4"},
    Cut{"CarriesSpellAndPronunciation", "hola", kReadSentence, "block@0+4 pron=1@0 spell=1@0 beep=1@0", 0,
        "pron=1@0 spell=1@0 beep=1@0", "block@0+4 pron=1@0 spell=1@0"},
    // ESC / ESC B 5 uno ESC / dos: the region opened before the beep goes on after it.
    Cut{"CarriesTheTextModeRegion", "uno dos", kReadSentence,
        "block@0+7~0+15 text-mode=1@0~0+2 beep=5@0~2+3 text-mode@4~9+2", 0, "text-mode=1@0~0+2 beep=5@0~2+3",
        "block@0+7~5+10 text-mode=1@0~5 text-mode@4~9+2"},
    Cut{"CarriesAllThreeInOrder", "hola", kReadSentence, "block@0+4 spell=1@0 text-mode=2@0 pron=1@0 tone=3@0", 0,
        "spell=1@0 text-mode=2@0 pron=1@0 tone=3@0", "block@0+4 pron=1@0 spell=1@0 text-mode=2@0"}),
    cutName);

// The read-mode marker leaves the list together with the beep, so its effect has to be kept in the
// modes or the following text would be read by sentence.
TEST_F(ChunkerStandalone, BeepAfterReadModeMarkerChangesTheReadMode) {
    cut("hola", "block@0+4 read-mode=1@0 beep=5@0");
    EXPECT_EQ(modes.readMode, kReadWord);
}

TEST_F(ChunkerStandalone, ResetSetsSentenceMode) {
    modes.readMode = kReadSpell;
    cut("hola", "block@0+4 reset@0");
    EXPECT_EQ(modes.readMode, kReadSentence);
}

TEST_F(ChunkerStandalone, RecordsTheModesPassedBeforeTheCode) {
    // Starts from modes that contradict the markers. The cut must end with what its own markers
    // state: text mode 3 gives way to 1, and spell and pronunciation fall back to 0.
    modes = ReadModeState{3, 1, 1, kReadSentence, kDefaultTagMask};
    cut("uno dos", "block@0+7 text-mode=1@0 beep=5@0 text-mode@4");
    EXPECT_EQ(modes.textMode, 1);
    EXPECT_EQ(modes.spell, 0);
    EXPECT_EQ(modes.pronunciation, 0);
}

// Joins two cuts: the region restated after the beep must still meet its closing marker at 4, so
// the text chunk holds a complete region and the text mode ends at 0.
TEST_F(ChunkerStandalone, RegionTextAfterTheCodeIsReadInsideTheRegion) {
    Outcome code = cut("uno dos", "block@0+7 text-mode=1@0 beep=5@0 text-mode@4");
    // The same text is passed again because the standalone chunk used none of it.
    Outcome text = cut("uno dos", code.rest);
    EXPECT_EQ(text.chunk, "block@0+7 text-mode=1@0 text-mode@4");
    EXPECT_EQ(modes.textMode, 0);
}

// One letter stands before the beep, so the cut delivers that letter and leaves the beep at the
// start of the remainder.
TEST_F(ChunkerStandalone, CodeAfterTheStartIsABreakNotAChunk) {
    Outcome o = cut("hola", "block@0+4 beep=5@1");
    EXPECT_EQ(o.length, 1);
    EXPECT_EQ(o.chunk, "block@0+1");
    EXPECT_EQ(o.rest, "block@1+3 beep=5@1");
}

// ---- Modes carried over a cut ----------------------------------------------------------

class ChunkerCarryOver : public ChunkerTest, public testing::WithParamInterface<Cut> {};

// A chunk must make sense without its neighbours: a mode still on at the cut is written again at
// the start of the remainder, and an open text-mode region is also closed in the chunk when more
// markers follow.
TEST_P(ChunkerCarryOver, RestatesTheModesInTheRemainder) {
    const Cut &c = GetParam();
    modes.readMode = c.readMode;
    Outcome o = cut(c.text, c.markers);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.length, c.length);
    EXPECT_EQ(o.chunk, c.chunk);
    EXPECT_EQ(o.rest, c.rest);
}

// In the first case the speaker at 4 cuts an open region: the chunk gains text-mode@4 and the
// remainder text-mode=2@4, placed before the speaker. In InputCutAfterAnEscapeMarker the rate
// marker at output 2 covers input 2 to 5. The cut at output 4 lies two bytes further on, so the
// input is cut at 5+2=7 and 16-7=9 bytes remain. A mode switched off before the cut leaves no
// trace in the remainder.
INSTANTIATE_TEST_SUITE_P(Cases, ChunkerCarryOver, testing::Values(
    Cut{"RegionOfValue2ClosedAndReopened", "abc defgh", kReadSentence,
        "block@0+9 text-mode=2@0 speaker=1@4 text-mode@7", 4, "block@0+4 text-mode=2@0 text-mode@4",
        "block@4+5 text-mode=2@4 speaker=1@4 text-mode@7"},
    Cut{"RegionWithNothingAfterIsNotClosed", std::string(1000, 'a'), kReadSentence, "block@0+1000 text-mode=1@0", 960,
        "block@0+960 text-mode=1@0", "block@960+40 text-mode=1@960"},
    Cut{"ClosedRegionIsNotCarried", "ab cd ef", kReadSentence, "block@0+8 text-mode=1@0 text-mode@2 speaker=1@5", 5,
        "block@0+5 text-mode=1@0 text-mode@2", "block@5+3 speaker=1@5"},
    Cut{"AllThreeModesInOrder", "abcdefgh", kReadSentence, "block@0+8 pron=1@0 spell=1@0 text-mode=1@0 speaker=2@4",
        4, "block@0+4 pron=1@0 spell=1@0 text-mode=1@0 text-mode@4",
        "block@4+4 pron=1@4 spell=1@4 text-mode=1@4 speaker=2@4"},
    Cut{"SpellSwitchedOffInsideIsNotCarried", "abcdefgh", kReadSentence, "block@0+8 spell=1@0 spell@2 speaker=2@4", 4,
        "block@0+4 spell=1@0 spell@2", "block@4+4 speaker=2@4"},
    // Output bytes after an escape marker stand for one input byte each, after its input span.
    Cut{"InputCutAfterAnEscapeMarker", "hola mundo", kReadWord, "block@0+10~0+16 rate=5@2~2+3", 4,
        "block@0+4~0+7 rate=5@2~2+3", "block@4+6~7+9"},
    // A word run's input span is the word itself, not something before the cut.
    Cut{"InputCutAfterAWordRun", "hola mundo", kReadWord, "block@0+10 word-run@0+4", 4, "block@0+4 word-run@0+4",
        "block@4+6"}),
    cutName);

// The modes must hold the same values as the restated markers, including the text mode's kind,
// here 3 and not just "on".
TEST_F(ChunkerCarryOver, RecordsTheCarriedValues) {
    cut("abcdefgh", "block@0+8 pron=1@0 spell=1@0 text-mode=3@0 speaker=2@4");
    EXPECT_EQ(modes.textMode, 3);
    EXPECT_EQ(modes.spell, 1);
    EXPECT_EQ(modes.pronunciation, 1);
}

// ---- Length limits ---------------------------------------------------------------------

struct Limit {
    const char *name;
    std::string text;
    const char *markers;   // after the block-start marker
    uint16_t length;
};
// Prints the name alone, which keeps texts of a thousand bytes out of failure messages.
void PrintTo(const Limit &c, std::ostream *out) { *out << c.name; }


std::string limitName(const testing::TestParamInfo<Limit> &info) { return info.param.name; }

std::string repeat(const std::string &part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

// Overwrites bytes instead of inserting them, so the text keeps its length and later marker
// positions stay right. The replaced bytes have to lie inside the text; near the end it would
// grow.
std::string withAt(std::string text, size_t at, const std::string &bytes) { return text.replace(at, bytes.size(), bytes); }

class ChunkerLengthLimits : public ChunkerTest, public testing::WithParamInterface<Limit> {};

TEST_P(ChunkerLengthLimits, CutWhereTheWeightRunsOut) {
    const Limit &l = GetParam();
    // The block start always spans the whole text. With no further markers the trailing blank does
    // no harm, since the parser splits on white space.
    std::string head = "block@0+" + std::to_string(l.text.size()) + " ";
    Outcome o = cut(l.text, head + l.markers);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.length, l.length);
}

// Outside a region a letter weighs 2, inside one a byte weighs 1, and the hard limit is 960.
// HardLimitBacksUpToTheLastBlank reaches 960 at byte 480 without a blank since 896, so it returns
// to the one at 440 and cuts after it, at 441. RegionAfterWeighedText has 400 letters for 800 and
// room for 160 region bytes: 560. WeighedTextAfterARegion has 800 region bytes and room for 80
// letters: 880.
INSTANTIATE_TEST_SUITE_P(Cases, ChunkerLengthLimits, testing::Values(
    // Letters weigh 2: 832 at byte 416, 896 at 448, then the next blank is at 449.
    Limit{"BlankAfterTheSecondLimit", repeat("abcd ", 100), "", 450},
    // Digits weigh 25: 960 with the 39th, no blank: one byte weighed back.
    Limit{"FortyDigits", std::string(40, '7'), "", 39},
    Limit{"ThirtyNineDigitsAndALetter", std::string(39, '7') + "x", "", 38},
    // A clause mark before 832 does not cut; after it, the mark and its blank end the chunk.
    Limit{"CommaAndBlankAfterTheFirstLimit", "x, " + std::string(417, 'a') + ", " + std::string(100, 'a'), "", 422},
    Limit{"ColonAndBlankAfterTheFirstLimit", "x: " + std::string(417, 'a') + ": " + std::string(100, 'a'), "", 422},
    Limit{"HardLimitBacksUpToTheLastBlank", std::string(440, 'a') + " " + std::string(100, 'b'), "", 441},
    Limit{"RegionHardLimitAt960", std::string(1000, 'a'), "text-mode=1@0", 960},
    Limit{"RegionClauseMarkAfter832", withAt(std::string(1000, 'a'), 850, ", "), "text-mode=1@0", 852},
    Limit{"RegionBlankAfter896", withAt(std::string(1000, 'a'), 950, " "), "text-mode=1@0", 951},
    Limit{"RegionBacksUpToABlank", withAt(std::string(1000, 'a'), 850, " "), "text-mode=1@0", 851},
    Limit{"RegionCutsBeforeAnOpeningBracket", withAt(std::string(1000, 'a'), 900, "["), "text-mode=1@0", 900},
    Limit{"RegionCutsAfterAClosingBracket", withAt(std::string(1000, 'a'), 900, "]"), "text-mode=1@0", 901},
    // The count goes on across segments: 800 weighed, then the region's bytes at 1 each.
    Limit{"RegionAfterWeighedText", std::string(400, 'a') + std::string(600, 'b'), "text-mode=1@400", 560},
    Limit{"WeighedTextAfterARegion", std::string(800, 'b') + std::string(200, 'a'), "text-mode=1@0 text-mode@800", 880},
    // A region that ends the block one byte short of the hard limit is the whole chunk:
    // its last byte is the 959th, and nothing lies behind it to cut into.
    Limit{"RegionEndingJustBelowTheHardLimit", std::string(959, 'a'), "text-mode=1@0", 959},
    // Bytes after a break marker belong to the next chunk, also inside a region.
    Limit{"BreakInsideALongRegion", withAt(std::string(1100, 'a'), 870, ", "),
          "text-mode=1@0 speaker=1@850 text-mode@1000", 850}),
    limitName);

// Between empty regions every letter is its own segment, and a segment's last byte goes
// unweighed while a clause mark is looked for: the count stalls, the bytes do not. The
// byte limit would stop the chunk at 960, but each empty region writes two 4-byte
// sequences into it: at 897 bytes, with the 8 bytes of the first region and the 46 empty
// regions on bytes 851 to 896, the finished chunk is 1273 bytes, and one byte more would
// make it 1282, past the host's buffer.
TEST_F(ChunkerLengthLimits, NeverLongerThanTheHardLimitInBytesNorTheBufferFinished) {
    std::string text = std::string(850, 'a') + std::string(500, 'b');
    std::string notation = "block@0+1350 text-mode=1@0 text-mode@850";
    // Opens and closes a region at each position from 851 to 1349, the last byte of the 1350.
    for (int j = 0; j < 499; ++j) {
        std::string at = std::to_string(851 + j);
        notation += " text-mode=1@" + at + " text-mode@" + at;
    }
    Outcome o = cut(text, notation);
    EXPECT_EQ(o.length, 897);
    // Only the beginning is compared, as the remainder still lists hundreds of markers; rfind with
    // position 0 tests for a prefix. The region at 897 must belong to the next chunk.
    EXPECT_EQ(o.rest.rfind("block@897+453 text-mode=1@897 text-mode@897 text-mode=1@898 ", 0), 0u) << o.rest.substr(0, 80);
    EXPECT_EQ(modes.textMode, 0);
}

// A spelled block near the text limit is delivered in chunks whose positions follow on
// without a gap or a wrap: 5000 "a con tilde" names of 11 bytes and their blanks.
TEST_F(ChunkerLengthLimits, SpelledBlockNearTheTextLimitCutsCleanly) {
    // A failed ASSERT returns from the test at once. This destructor still runs then, so the text
    // and markers are released and TearDown does not add a false leak to the real failure.
    struct Owned {
        const HostResources &res;
        PendingBlock block;
        ~Owned() {
            hostRelease(res, block.text);
            markerListReleaseAll(res, block.markers);
        }
    } owned{res, {static_cast<char *>(hostAllocate(res, 5001)), 0, parseMarkers(res, "block@0+5000 spell=1@0")}};
    // A reference, so the destructor sees whatever text pointer and marker list the block holds at
    // the end.
    PendingBlock &block = owned.block;
    // Copies 5001 bytes to bring the terminating NUL along.
    std::memcpy(block.text, std::string(5000, '\xE1').c_str(), 5001);
    ASSERT_EQ(expandSpellRegions(block, res), 0);
    // Each of the 5000 input bytes becomes 11 bytes and a blank, 12 in all.
    ASSERT_EQ(std::strlen(block.text), 60000u);

    uint32_t delivered = 0;
    int chunks = 0;
    // The bound on chunks stops the test if a cut makes no progress. At up to 960 bytes a chunk,
    // 60000 bytes need at least 63 cuts.
    while (!markerListEmpty(block.markers) && chunks < 1000) {
        ChunkCut chunk{};
        // Text pointer and marker list have to advance together: the list left by one cut starts
        // at the position the next pointer stands for.
        ASSERT_EQ(cutNextChunk(modes, block.text + delivered, block.markers, res, chunk), 0);
        // The checks below read through this pointer, so a null has to end the test here.
        ASSERT_NE(chunk.markers, nullptr);
        EXPECT_EQ(chunk.markers->outStart, delivered);
        EXPECT_EQ(chunk.markers->outLength, chunk.length);
        EXPECT_GE(chunk.length, 1);
        EXPECT_LE(chunk.length, 960);
        EXPECT_EQ(block.text[delivered + chunk.length - 1], ' ');   // every cut after a name's blank
        delivered += chunk.length;
        ++chunks;
        markerReleaseChain(res, chunk.markers);
    }
    EXPECT_EQ(delivered, 60000u);
    EXPECT_EQ(modes.spell, 1);
}

// ---- Allocation failures ---------------------------------------------------------------

TEST_F(ChunkerTest, FailedBlockStartLeavesTheListAsItWas) {
    // Parsed before the failure is set, because parsing allocates from the same host and would
    // otherwise use up the count.
    MarkerList list = parseMarkers(res, "block@0+10 rate=2@1 speaker=1@5");
    host.failAllocation(1);
    ChunkCut chunk{};
    EXPECT_EQ(cutNextChunk(modes, "hola mundo", list, res, chunk), -1);
    EXPECT_EQ(chunk.markers, nullptr);
    // The cut has to obtain the new block start before it changes the list, or a failure would
    // lose markers.
    EXPECT_EQ(describeList(list), "block@0+10 rate=2@1 speaker=1@5");
    markerListReleaseAll(res, list);
}

struct Failure {
    const char *name;
    const char *markers;
    int nth;   // the allocation that fails, counted from the cut's first
    const char *chunk;
    const char *rest;
};
void PrintTo(const Failure &c, std::ostream *out) { *out << c.name; }


class ChunkerAllocation : public ChunkerTest, public testing::WithParamInterface<Failure> {};

// A return of -1 does not mean there is no chunk: past the block start, a failed allocation costs
// one marker and the cut goes on. The caller therefore still has to release both lists.
TEST_P(ChunkerAllocation, DeliversTheChunkWithoutTheMarkerThatFailed) {
    const Failure &f = GetParam();
    MarkerList list = parseMarkers(res, f.markers);
    host.failAllocation(f.nth);
    ChunkCut chunk{};
    EXPECT_EQ(cutNextChunk(modes, "abc defgh", list, res, chunk), -1);
    EXPECT_EQ(describeChain(chunk.markers), f.chunk);
    EXPECT_EQ(describeList(list), f.rest);
    markerReleaseChain(res, chunk.markers);
    markerListReleaseAll(res, list);
}

// The nth values follow the order in which a cut allocates: the remainder's block start first,
// then the closing marker, then the reopening one. Without a region the spell marker is second,
// although pronunciation is listed before it in the remainder. StandaloneCarry fails on the first
// allocation and still keeps its block start, so the spell copy is the first thing a standalone
// cut allocates there.
INSTANTIATE_TEST_SUITE_P(Cases, ChunkerAllocation, testing::Values(
    Failure{"ClosingMarker", "block@0+9 text-mode=2@0 speaker=1@4", 2, "block@0+4 text-mode=2@0",
            "block@4+5 text-mode=2@4 speaker=1@4"},
    Failure{"ReopeningMarker", "block@0+9 text-mode=2@0 speaker=1@4", 3, "block@0+4 text-mode=2@0 text-mode@4",
            "block@4+5 speaker=1@4"},
    Failure{"SpellMarkerOfTheRemainder", "block@0+9 spell=1@0 pron=1@0 speaker=1@4", 2,
            "block@0+4 spell=1@0 pron=1@0", "block@4+5 pron=1@4 speaker=1@4"},
    Failure{"StandaloneCarry", "block@0+9 spell=1@0 beep=1@0", 1, "spell=1@0 beep=1@0", "block@0+9"}),
    [](const testing::TestParamInfo<Failure> &info) { return std::string(info.param.name); });

}  // namespace
