// SPDX-License-Identifier: MIT
// The scanner's input and its limits: paused input, every byte value in every start
// condition, texts longer than a block can hold, resets and modes, failed allocations.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scanner_harness.h"

namespace {

// Codes, tags, sentence ends, blank lines, verbatim regions, names and look-ups, with
// CR LF line ends; no 0x1A, which the host reader drops at the end of each read.
const std::string kVariedText =
    "Sr. P\xE9rez dijo: \xABHola.\xBB Adi\xF3s.\r\n\r\n\x1BR5Uno\x1B\\Rate=3\\ dos; 3 \x1B/+x\r\ny\x1B/+ "
    "\x1B/alt. Mode\x1B/ fin\x1BM3 a.b\r\nc \x1B\\Prn=casa\\ \x1B%voz1 \x1B\\Spell=on\\ w \x1B" "F e\x1B"
    "Ef.\x1BM2 (Casa). \x1B\\ Pp = Otra\\\"cita\" x:\x1B" "C Y \x1B/~q\x1B/+\x1B/~!\n \n"
    "x                                        y \x1B\\\n\n\n9\\ \x1B\\\n\n\nRate=2\\z\x1BT";

// ---- Paused input ----------------------------------------------------------------------------

TEST(PausedInput, OneBytePerReadGivesTheBlocksOfOneRead) {
    ScannerHarness whole;
    whole.host.lookupAnswer("casa", "\x10..hogar..");
    std::string expected = whole.scanAll(kVariedText);

    ScannerHarness trickle;
    trickle.host.lookupAnswer("casa", "\x10..hogar..");
    trickle.host.setReadLimit(1);
    trickle.host.setPauseAfterEveryRead(true);
    trickle.host.feed(kVariedText);
    std::vector<ScannedBlock> blocks = trickle.scanToEnd(100000);
    EXPECT_EQ(trickle.render(blocks, 0), expected);
    size_t pauses = 0;
    for (const ScannedBlock &block : blocks) pauses += block.result == kScanInputPending;
    EXPECT_GE(pauses, kVariedText.size());
    EXPECT_EQ(trickle.host.lookups(), whole.host.lookups());
}

// A source that claims `extra` bytes more than the `chunk` it writes in each read, with a
// pause before every other read, and notes every read whose room was not all zero.
class ClaimingSource : public TextSource {
public:
    ClaimingSource(std::string bytes, int32_t chunk, int32_t extra) : bytes_(std::move(bytes)), chunk_(chunk), extra_(extra) {}
    bool atEnd() const override { return ended_; }
    bool failed() const override { return false; }
    bool bad() const override { return false; }
    void read(char *buffer, int32_t room) override {
        for (int32_t i = 0; i < room; ++i)
            if (buffer[i] != 0) {
                ++dirtyRooms;
                break;
            }
        count_ = 0;
        if ((pause_ = !pause_)) return;
        if (at_ >= bytes_.size()) {
            ended_ = true;
            return;
        }
        int32_t n = std::min(std::min(chunk_, room), int32_t(bytes_.size() - at_));
        std::memcpy(buffer, bytes_.data() + at_, size_t(n));
        at_ += size_t(n);
        count_ = std::min(n + extra_, room);
    }
    int32_t count() const override { return count_; }
    // What the scanner reads: each chunk and the zeros claimed after it.
    std::string asRead() const {
        std::string out;
        for (size_t at = 0; at < bytes_.size(); at += size_t(chunk_))
            out += bytes_.substr(at, size_t(chunk_)) + std::string(size_t(extra_), '\0');
        return out;
    }
    int dirtyRooms = 0;

private:
    std::string bytes_;
    int32_t chunk_, extra_;
    size_t at_ = 0;
    bool pause_ = false, ended_ = false;
    int32_t count_ = 0;
};

// Every room is all zero when the source gets it, although earlier reads filled the buffer,
// flex moved tokens to its front and a long word made it grow; so bytes claimed but never
// written are zeros, never old text.
TEST(PausedInput, EveryReadFindsItsRoomCleared) {
    std::string text = kVariedText + " " + std::string(40000, 'w') + " " + kVariedText;
    for (int32_t chunk : {1, 7, 5000}) {
        SCOPED_TRACE(chunk);
        ScannerHarness claimed;
        ClaimingSource source(text, chunk, 3);
        claimed.useSource(&source);
        std::string blocks = claimed.render(claimed.scanToEnd(1000000), 0);
        EXPECT_EQ(source.dirtyRooms, 0);
        ScannerHarness written;
        EXPECT_TRUE(blocks == written.scanAll(source.asRead(), 0, 1000)) << "not the blocks of the zeros written out";
    }
}

struct Pieces {
    std::vector<std::string> pieces;   // the host has no text for now between them
    std::string blocks;
};

void PrintTo(const Pieces &p, std::ostream *out) {
    for (const std::string &piece : p.pieces) *out << escapeBytes(piece) << " ~ ";
}

class PauseInside : public testing::TestWithParam<Pieces> {};

TEST_P(PauseInside, ResumesTheTokenAsIfNothingHadPaused) {
    ScannerHarness harness;
    for (size_t i = 0; i < GetParam().pieces.size(); ++i) {
        if (i > 0) harness.host.pauseInput();
        harness.host.feed(GetParam().pieces[i]);
    }
    EXPECT_EQ(harness.render(harness.scanToEnd(), kHideRuns | kShowPauses), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(Tokens, PauseInside, testing::Values(
    Pieces{{"Hola.\r", "\nAdios"}, "~ | 'Hola.' block 0+7/0+5=0 ->1 | 'Adios' block 7+5/5+5=3 ->0"},
    Pieces{{"a\r", "\nb"}, "~ | 'a b' block 0+4/0+3=3 ->0"},
    Pieces{{"Ho", "la. Adios"}, "~ | 'Hola.' block 0+6/0+5=0 ->1 | 'Adios' block 6+5/5+5=3 ->0"},
    Pieces{{"Hola. ", "Adios"}, "~ | 'Hola.' block 0+6/0+5=0 ->1 | 'Adios' block 6+5/5+5=3 ->0"},
    Pieces{{"a\x1B", "R5b"}, "~ | 'ab' block 0+5/0+2=3 rate 1+3/1+0=5 ->0"},
    Pieces{{"a\x1B\\Ra", "te=5\\b"}, "~ | 'ab' block 0+11/0+2=3 rate 1+9/1+0=5 ->0"},
    Pieces{{"a\x1B\\Prn=ca", "sa\\b"}, "~ | 'ab' block 0+13/0+2=3 ->0"},
    Pieces{{"a\x1B/", "+x\x1B/", "+b"}, "~ | ~ | 'axb' block 0+9/0+3=3 mode 1+3/1+0=2 mode 5+3/2+3=0 ->0"},
    // A capital after ";" and a pause is decided once, with one space for the blank, also
    // when it might begin a Roman numeral.
    Pieces{{"Son las 5; \x1B\\Rate=5\\", "X", " veces"},
           "~ | ~ | 'Son las 5; X veces' block 0+27/0+18=3 rate 11+9/10+0=5 ->0"},
    Pieces{{"Son las 5; \x1B\\Rate=5\\", "Y", " veces"},
           "~ | ~ | 'Son las 5; Y veces' block 0+27/0+18=3 rate 11+9/10+0=5 ->0"},
    // An empty read between two pauses is one more "nothing for now".
    Pieces{{"a\n", "", "\nb"}, "~ | ~ | ~ | 'a' block 0+3/0+1=0 ->2 | 'b' block 3+1/1+1=3 ->0"}));

// ---- Every byte value in every start condition -------------------------------------------

// The character sets, as the rule file must have them.
struct Ranges {
    std::vector<std::pair<int, int>> ranges;
    bool has(int b) const {
        for (auto &r : ranges)
            if (b >= r.first && b <= r.second) return true;
        return false;
    }
};
const Ranges kWordCh{{{0x22, 0x2D}, {0x2F, 0x39}, {0x3C, 0x3E}, {0x40, 0x7E}, {0x80, 0x80}, {0x82, 0x8C},
                      {0x91, 0x9C}, {0x9F, 0x9F}, {0xA1, 0xFF}}};
const Ranges kTermCh{{{0x21, 0x21}, {0x2E, 0x2E}, {0x3A, 0x3B}, {0x3F, 0x3F}}};
const Ranges kCloseCh{{{0x22, 0x22}, {0x27, 0x27}, {0x29, 0x29}, {0x60, 0x60}, {0x82, 0x82}, {0x84, 0x84},
                       {0x92, 0x92}, {0x94, 0x94}, {0x9B, 0x9B}, {0xBB, 0xBB}}};
const Ranges kOpenCh{{{0x22, 0x22}, {0x27, 0x27}, {0x41, 0x5A}, {0x60, 0x60}, {0x82, 0x82}, {0x84, 0x84},
                      {0x8A, 0x8C}, {0x91, 0x91}, {0x93, 0x93}, {0x9F, 0x9F}, {0xA1, 0xA1}, {0xAB, 0xAB},
                      {0xBF, 0xD6}, {0xD8, 0xDE}}};
bool altCh(int b) { return kWordCh.has(b) && b != 0x80 && b != 0x9F; }
bool blankCh(int b) { return b == 0x20 || b == 0xA0; }
// The gap after a mark takes TABs too.
bool gapCh(int b) { return blankCh(b) || b == '\t'; }

std::string byte(int b) { return std::string(1, char(b)); }
// What a byte scanned alone leaves in the text of each text condition.
std::string initialText(int b) {
    if (kWordCh.has(b) || kTermCh.has(b)) return byte(b);
    return blankCh(b) || b == '\n' ? " " : "";
}
std::string termText(int b) { return kWordCh.has(b) || kTermCh.has(b) || b == ' ' || b == '\t' ? byte(b) : ""; }
std::string altText(int b) { return altCh(b) || kTermCh.has(b) || b == ' ' || b == '\t' ? byte(b) : ""; }

struct Condition {
    int number;
    std::string prefix;                 // brings the scanner into the condition
    std::string (*text)(int b);         // the whole text that prefix and byte leave
};

const Condition kConditions[] = {
    {kInitial, "", initialText},
    // ESC C after a mode code ends it, so that the byte cannot extend it (/+, M30); in a
    // text condition it does nothing else.
    {kAltMode, "\x1B/\x1B" "C", altText},
    {kTermMode, "\x1BM3\x1B" "C", termText},
    {kAltTermMode, "\x1BM3\x1B/\x1B" "C", altText},
    // After "x!" and a code that returns to the condition.
    {kAfterTerm, "x!\x1B\"", [](int b) -> std::string {
         if (kCloseCh.has(b)) return "x!" + byte(b);
         if (b == '\n' || gapCh(b) || b == 0x1B) return "x!";
         return "x!" + initialText(b);
     }},
    {kAfterTermGap, "x! \x1B\"", [](int b) -> std::string {
         if (b == '\n' || gapCh(b) || b == 0x1B) return "x!";
         if (kOpenCh.has(b)) return "x!" + byte(b);
         return "x! " + initialText(b);
     }},
    {kAltAfterTerm, "\x1B/x!\x1B\"", [](int b) -> std::string {
         return b == '\n' || b == ' ' || b == '\t' || b == 0x1B ? "x!" : "x!" + altText(b);
     }},
    // Here any other byte ends the sentence: the quote marker opens the next block, which
    // gets one space of text if the byte leaves none.
    {kAltAfterTermGap, "\x1B/x! \x1B\"", [](int b) -> std::string {
         if (b == '\n' || b == ' ' || b == '\t' || b == 0x1B) return "x!";
         return altText(b).empty() ? "x! " : "x!" + altText(b);
     }},
    // One-byte codes act on the scanner; anything else is text again.
    {kEscCode, "a\x1B", [](int b) -> std::string {
         return std::string("EeCcFf/\"\\").find(char(b)) != std::string::npos ? "a" : "a" + initialText(b);
     }},
    // An LF or an ESC ends a tag without its backslash; the LF is text again.
    {kEscTag, "a\x1B\\", [](int) -> std::string { return "a"; }},
    {kTagRest, "a\x1B\\x", [](int b) -> std::string { return b == '\n' ? "a " : "a"; }},
    {kSkipToPlus, "a\x1B/+", [](int b) -> std::string { return b == 0 ? "a" : "a" + byte(b); }},
    {kSkipToTilde, "a\x1B/~", [](int b) -> std::string { return b == 0 ? "a" : "a" + byte(b); }},
};

TEST(EveryByte, IsConsumedInEveryStartCondition) {
    for (const Condition &condition : kConditions) {
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE("condition " + std::to_string(condition.number) + ", byte " + std::to_string(b));
            ScannerHarness harness;
            std::string input = condition.prefix + byte(b);
            BytesSource source(input);
            harness.useSource(&source);
            std::vector<ScannedBlock> blocks = harness.scanToEnd(16);
            ASSERT_TRUE(harness.scanner().endedInput());
            std::string text;
            for (const ScannedBlock &block : blocks) text += block.text;
            EXPECT_EQ(escapeBytes(text), escapeBytes(condition.text(b)));
            EXPECT_EQ(harness.scanner().inPos(), uint32_t(input.size()));
            EXPECT_EQ(harness.scanner().outPos(), uint32_t(text.size()));
        }
    }
}

TEST(EveryByte, ResumesAfterAPauseBeforeIt) {
    // Prefix, a pause, the byte, a pause, the end: the same text as without the pauses.
    for (const Condition &condition : kConditions) {
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE("condition " + std::to_string(condition.number) + ", byte " + std::to_string(b));
            ScannerHarness harness;
            BytesSource source(condition.prefix + byte(b), 1, true);
            harness.useSource(&source);
            std::vector<ScannedBlock> blocks = harness.scanToEnd(64);
            ASSERT_TRUE(harness.scanner().endedInput());
            std::string text;
            for (const ScannedBlock &block : blocks) text += block.text;
            EXPECT_EQ(escapeBytes(text), escapeBytes(condition.text(b)));
        }
    }
}

// ---- Texts longer than a block holds ---------------------------------------------------------

// The blocks' texts, in order, and checks that their spans follow each other.
std::string joinBlocks(const std::vector<ScannedBlock> &blocks) {
    std::string all;
    uint32_t in = 0, out = 0;
    for (const ScannedBlock &block : blocks) {
        EXPECT_LE(block.text.size(), size_t(kTextBufferMaxLength));
        EXPECT_FALSE(block.markers.empty());
        if (block.markers.empty()) continue;
        const ScannedMarker &start = block.markers.front();
        EXPECT_EQ(start.type, kMarkerBlockStart);
        EXPECT_EQ(start.inStart, in);
        EXPECT_EQ(start.outStart, out);
        EXPECT_EQ(start.outLength, uint32_t(block.text.size()));
        in = start.inStart + start.inLength;
        out = start.outStart + start.outLength;
        all += block.text;
    }
    return all;
}

void expectFullBlocksThenEnd(const std::vector<ScannedBlock> &blocks, size_t count, size_t fullLength) {
    ASSERT_EQ(blocks.size(), count);
    for (size_t i = 0; i + 1 < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].result, kScanBlockEndedLine);
        EXPECT_EQ(blocks[i].markers.front().value, kBlockEndLine);
        EXPECT_GE(blocks[i].text.size(), fullLength);
    }
    EXPECT_EQ(blocks.back().result, kScanBlockAtEnd);
    EXPECT_EQ(blocks.back().markers.front().value, kBlockEndInput);
}

std::string paragraph(size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += "palabra ";
    return text;
}

TEST(LongText, AParagraphWithoutSentenceEndComesOutWholeInSeveralBlocks) {
    // Without a look-up a word appends itself: a block is handed over when the next word
    // might not fit, keeping one byte for a space after a mark.
    ScannerHarness harness(false);
    std::string text = paragraph(200 * 1024);
    harness.host.feed(text);
    std::vector<ScannedBlock> blocks = harness.scanToEnd();
    EXPECT_EQ(joinBlocks(blocks), text);
    expectFullBlocksThenEnd(blocks, 4, kTextBufferMaxLength - 1 - 8);
    // 8159 words and blanks fill 65272 bytes; the next word and one byte would pass 65279.
    EXPECT_EQ(blocks[0].text.size(), 8159u * 8);
    EXPECT_EQ(harness.scanner().inPos(), uint32_t(text.size()));
}

TEST(LongText, WithALookUpABlockKeepsRoomForAFullReply) {
    ScannerHarness harness;
    std::string text = paragraph(200 * 1024);
    harness.host.feed(text);
    std::vector<ScannedBlock> blocks = harness.scanToEnd();
    EXPECT_EQ(joinBlocks(blocks), text);
    expectFullBlocksThenEnd(blocks, 4, kTextBufferMaxLength - 1 - kReplyAreaSize - 8);
    // A reply may take 1023 bytes: after 8032 words and blanks (64256 bytes) it might not fit.
    EXPECT_EQ(blocks[0].text.size(), 8032u * 8);
}

TEST(LongText, AnAlternateTokenIsCutWhereTheBlockIsFull) {
    ScannerHarness harness;
    std::string token(100000, 'x');
    harness.host.feed("\x1B/" + token);
    std::vector<ScannedBlock> blocks = harness.scanToEnd();
    EXPECT_EQ(joinBlocks(blocks), token);
    expectFullBlocksThenEnd(blocks, 2, kTextBufferMaxLength - 1);
    EXPECT_EQ(renderBlock(ScannedBlock{0, "", blocks[1].markers}, 0), "'' block 65280+34722/65278+34722=3 mode 65280+0/65278+0=1 ->0");
}

TEST(LongText, AVerbatimRegionGoesOnInTheNextBlock) {
    // The new block restates the region; in the alternate mode a block start says value 1.
    ScannerHarness harness;
    std::string region(70000, 'y');
    harness.host.feed("\x1B/\x1B/+" + region);
    std::vector<ScannedBlock> blocks = harness.scanToEnd();
    EXPECT_EQ(joinBlocks(blocks), region);
    expectFullBlocksThenEnd(blocks, 2, kTextBufferMaxLength - 1);
    EXPECT_EQ(renderBlock(ScannedBlock{0, "", blocks[0].markers}, 0),
              "'' block 0+65283/0+65278=2 mode 0+2/0+0=1 mode 2+3/0+0=2 ->0");
    EXPECT_EQ(renderBlock(ScannedBlock{0, "", blocks[1].markers}, 0),
              "'' block 65283+4722/65278+4722=3 mode 65283+0/65278+0=1 mode 70005+3/70000+3=0 ->0");
}

TEST(LongText, ARunOfBlanksIsTakenAtOnceUpToAFullBlock) {
    ScannerHarness harness(false);
    std::string text = "a" + std::string(70000, ' ') + "b";
    harness.host.feed(text);
    std::vector<ScannedBlock> blocks = harness.scanToEnd();
    EXPECT_EQ(joinBlocks(blocks), text);
    expectFullBlocksThenEnd(blocks, 2, kTextBufferMaxLength - 1);
}

TEST(LongText, ARunOfLineFeedsInATagIsPassedOver) {
    ScannerHarness harness;
    harness.host.feed("\x1B\\" + std::string(100000, '\n') + "9\\x");
    EXPECT_EQ(harness.render(harness.scanToEnd(), kHideRuns), "'x' block 0+100005/0+1=3 ->0");
}

// ---- Resets and modes -----------------------------------------------------------------------------

class Resets : public testing::Test {
protected:
    // Scans up to the first pause, in the alternate mode with spell on and a block open.
    void scanIntoAlternateMode() {
        harness.host.feed("\x1B\\Spell=on\\\x1B/ab cd");
        harness.host.pauseInput();
        harness.host.setPauseWhenDrained(true);
        EXPECT_EQ(harness.scanRaw().result, kScanInputPending);
        EXPECT_EQ(harness.scanner().startCondition(), kAltMode);
        harness.host.setPauseWhenDrained(false);
    }
    ScannerHarness harness;
};

TEST_F(Resets, ANotFullResetKeepsTheModesAndDropsTheBlock) {
    scanIntoAlternateMode();
    harness.restart(false);
    EXPECT_EQ(harness.scanAll("x\x80y"), "'xy' block 0+3/0+2=3 spell 0+0/0+0=1 mode 0+0/0+0=1 ->0");
}

TEST_F(Resets, AFullResetStartsOverInInitial) {
    scanIntoAlternateMode();
    harness.restart(true);
    EXPECT_EQ(harness.scanAll("x\x80y"), "'x\\x80y' block 0+3/0+3=3 run 0+3/0+3=0 ->0");
}

TEST_F(Resets, PositionsStartAgainAtZero) {
    EXPECT_EQ(harness.scanAll("uno", kHideRuns), "'uno' block 0+3/0+3=3 ->0");
    harness.restart(false);
    EXPECT_EQ(harness.scanAll("dos", kHideRuns), "'dos' block 0+3/0+3=3 ->0");
}

TEST_F(Resets, AfterTheEndEveryCallHandsOverAnEmptyBlock) {
    EXPECT_EQ(harness.scanAll("uno", kHideRuns), "'uno' block 0+3/0+3=3 ->0");
    EXPECT_EQ(renderBlock(harness.scanRaw(), 0), "'' block 3+0/3+0=3 ->0");
    EXPECT_TRUE(harness.scanner().endedInput());
}

TEST_F(Resets, ApplyModesResumesInAVerbatimRegionWithSpellOn) {
    harness.scanner().applyModes(2, 1, 0, 3);
    EXPECT_EQ(harness.scanner().startCondition(), kSkipToPlus);
    EXPECT_EQ(harness.scanner().baseCondition(), 0);
    EXPECT_EQ(harness.scanAll("a b\x1B/+c", kHideRuns),
              "'a bc' block 0+7/0+4=3 spell 0+0/0+0=1 mode 0+0/0+0=2 mode 3+3/3+3=0 ->0");
}

TEST_F(Resets, InTheVerbatimRegionOfTheAlternateModeABlockSaysAlternate) {
    harness.host.feed("\x1B/\x1B/+ab");
    harness.host.setPauseWhenDrained(true);
    EXPECT_EQ(harness.scanRaw().result, kScanInputPending);
    harness.restart(false);
    harness.host.setPauseWhenDrained(false);
    EXPECT_EQ(harness.scanAll("cd\x1B/+"), "'cd' block 0+5/0+2=3 mode 0+0/0+0=1 mode 2+3/2+3=0 ->0");
}

struct Modes {
    int32_t textMode, readMode;
    int32_t base, condition;
};

class ApplyModes : public testing::TestWithParam<Modes> {};

TEST_P(ApplyModes, SetTheBaseAndStartConditions) {
    ScannerHarness harness;
    harness.scanner().applyModes(1, 0, 0, 3);   // somewhere neither row below starts from
    harness.scanner().applyModes(GetParam().textMode, 1, 1, GetParam().readMode);
    EXPECT_EQ(harness.scanner().baseCondition(), GetParam().base);
    EXPECT_EQ(harness.scanner().startCondition(), GetParam().condition);
    EXPECT_EQ(harness.scanner().spellOn(), 1u);
    EXPECT_EQ(harness.scanner().pronAddr(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, ApplyModes, testing::Values(
    Modes{0, 0, kInitial, kInitial}, Modes{0, 2, kInitial, kInitial}, Modes{0, 3, kTermMode, kTermMode},
    Modes{0, -1, kTermMode, kTermMode}, Modes{1, 1, kAltMode, kAltMode}, Modes{1, 3, kAltTermMode, kAltTermMode},
    Modes{2, 3, kInitial, kSkipToPlus}, Modes{3, 0, kInitial, kSkipToTilde},
    Modes{7, 1, kAltTermMode, kAltTermMode}, Modes{-1, 0, kAltTermMode, kAltTermMode}));

// ---- Failed allocations ----------------------------------------------------------------------------

TEST(FailedAllocations, NeverCrashHangOrLeak) {
    ScannerHarness probe;
    probe.host.lookupAnswer("casa", "\x10..hogar..");
    probe.scanAll(kVariedText);
    int total = probe.host.allocations() + 5;
    for (int nth = 1; nth <= total; ++nth) {
        SCOPED_TRACE(nth);
        ScannerHarness harness;
        harness.host.lookupAnswer("casa", "\x10..hogar..");
        harness.host.feed(kVariedText);
        harness.host.failAllocation(nth);
        harness.scanToEnd(1000);
        EXPECT_TRUE(harness.scanner().endedInput());
        EXPECT_EQ(harness.scanner().inPos(), uint32_t(kVariedText.size()));
        harness.destroyScanner();
        EXPECT_EQ(harness.host.liveBlocks(), 0u);
        EXPECT_TRUE(harness.host.faults().empty());
    }
}

TEST(FailedAllocations, ANameWithoutItsCopyIsLeftOutButStillEndsTheBlock) {
    // Allocations from here: the harness's target text, the block-start marker, the copy.
    ScannerHarness harness;
    harness.host.feed("\x1B%voz");
    harness.host.failAllocation(3);
    EXPECT_EQ(harness.render(harness.scanToEnd(), 0), "'' block 0+5/0+0=3 ->0 | '' block 5+0/0+0=3 ->0");
    harness.destroyScanner();
    EXPECT_EQ(harness.host.liveBlocks(), 0u);
}

}  // namespace
