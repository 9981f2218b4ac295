// SPDX-License-Identifier: MIT
// The host word look-up: the variants asked in order, the bytes put back around a hit,
// reply frames, and replies that cannot be trusted.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scanner_harness.h"

namespace {

using Words = std::vector<std::string>;

struct Lookup {
    std::string input;
    std::map<std::string, std::string> replies;   // what the host knows
    std::map<std::string, int32_t> codes;         // words it answers neither hit nor miss
    Words asked;                                  // what it sees, in order
    std::string blocks;
};

void PrintTo(const Lookup &l, std::ostream *out) { *out << escapeBytes(l.input); }

class WordLookup : public testing::TestWithParam<Lookup> {};

TEST_P(WordLookup, AsksTheVariantsInOrderAndRestoresTheRest) {
    ScannerHarness harness;
    for (auto &reply : GetParam().replies) harness.host.lookupAnswer(reply.first, reply.second);
    for (auto &code : GetParam().codes) harness.host.lookupCode(code.first, code.second);
    EXPECT_EQ(harness.scanAll(GetParam().input), GetParam().blocks);
    EXPECT_EQ(harness.host.lookups(), GetParam().asked);
}

INSTANTIATE_TEST_SUITE_P(Variants, WordLookup, testing::Values(
    Lookup{"hola", {{"hola", "uno"}}, {}, {"hola"}, "'uno' block 0+4/0+3=3 run 0+4/0+4=0 ->0"},
    // The case is not put back: the reply goes in as the host wrote it.
    Lookup{"Hola", {{"hola", "buenas"}}, {}, {"Hola", "hola"}, "'buenas' block 0+4/0+6=3 run 0+4/0+4=0 ->0"},
    // A word already in lower case with nothing around it is asked twice (as written,
    // then as the lower-case variant).
    Lookup{"casa", {}, {}, {"casa", "casa"}, "'casa' block 0+4/0+4=3 run 0+4/0+4=0 ->0"},
    // With the comma, without it, in lower case; the comma comes back. The run's output
    // length is the word's input length.
    Lookup{"Casa,", {{"casa", "hogar"}}, {}, {"Casa,", "Casa", "casa"}, "'hogar,' block 0+5/0+6=3 run 0+5/0+5=0 ->0"},
    // The bare lower-case form inside parentheses with a final dot.
    Lookup{"(Casa).", {{"casa", "hogar"}}, {}, {"(Casa).", "Casa", "casa"},
           "'(hogar).' block 0+7/0+8=0 run 0+7/0+7=0 ->1 | '' block 7+0/8+0=3 ->0"},
    // A final dot: with it, without it, lower case with it, lower case without.
    Lookup{"ABC.", {}, {}, {"ABC.", "ABC", "abc.", "abc"}, "'ABC.' block 0+4/0+4=0 run 0+4/0+4=0 ->1 | '' block 4+0/4+0=3 ->0"},
    // Found without the final dot, or with it but without the comma: what was left out
    // comes back behind the reply.
    Lookup{"ABC.", {{"ABC", "x"}}, {}, {"ABC.", "ABC"}, "'x.' block 0+4/0+2=0 run 0+4/0+4=0 ->1 | '' block 4+0/2+0=3 ->0"},
    Lookup{"Xyz.,", {{"Xyz.", "equis"}}, {}, {"Xyz.,", "Xyz."}, "'equis,' block 0+5/0+6=3 run 0+5/0+5=0 ->0"},
    // Dots come off one at a time; what the found part left out is put back as written.
    Lookup{"Ab..(", {{"ab.", "X"}}, {}, {"Ab..(", "Ab.", "Ab", "ab..", "ab."}, "'X.(' block 0+5/0+3=3 run 0+5/0+5=0 ->0"},
    // -2 is "not found" like -1; any other answer stops at once ...
    Lookup{"Casa,", {{"casa", "hogar"}}, {{"Casa,", -2}}, {"Casa,", "Casa", "casa"}, "'hogar,' block 0+5/0+6=3 run 0+5/0+5=0 ->0"},
    Lookup{"Casa,", {{"casa", "hogar"}}, {{"Casa,", 0}}, {"Casa,"}, "'Casa,' block 0+5/0+5=3 run 0+5/0+5=0 ->0"},
    Lookup{"ABC.", {}, {{"ABC", 5}}, {"ABC.", "ABC"}, "'ABC.' block 0+4/0+4=0 run 0+4/0+4=0 ->1 | '' block 4+0/4+0=3 ->0"},
    Lookup{"Ab..(", {}, {{"ab..", 7}}, {"Ab..(", "Ab.", "Ab", "ab.."}, "'Ab..(' block 0+5/0+5=3 run 0+5/0+5=0 ->0"},
    // ... except while the dots come off, where it only means "not found".
    Lookup{"Ab..(", {}, {{"ab.", 7}}, {"Ab..(", "Ab.", "Ab", "ab..", "ab.", "ab"}, "'Ab..(' block 0+5/0+5=3 run 0+5/0+5=0 ->0"},
    // A NUL in a reply ends it: the block's text must never hold one.
    Lookup{"hola", {{"hola", std::string("u\0no", 4)}}, {}, {"hola"}, "'u' block 0+4/0+1=3 run 0+4/0+4=0 ->0"}));

INSTANTIATE_TEST_SUITE_P(Frames, WordLookup, testing::Values(
    // 0x10: two bytes each side; the replacement lies between two text-mode markers.
    Lookup{"hola", {{"hola", "\x10" "Aunozz"}}, {}, {"hola"},
           "'uno' block 0+4/0+3=3 run 0+4/0+4=0 mode 0+0/0+0=1 mode 4+0/3+0=0 ->0"},
    Lookup{"\xA1hola!", {{"hola", "\x10" "Aunozz"}}, {}, {"\xA1hola!", "hola"},
           "'\\xA1uno!' block 0+6/0+5=0 run 0+6/0+6=0 mode 1+0/1+0=1 mode 5+0/4+0=0 ->1 | '' block 6+0/5+0=3 ->0"},
    // 0x11: three bytes each side, "+" third picks the region of ESC /+.
    Lookup{"hola", {{"hola", "\x11x+unoabc"}}, {}, {"hola"},
           "'uno' block 0+4/0+3=3 run 0+4/0+4=0 mode 0+0/0+0=2 mode 4+0/3+0=0 ->0"},
    Lookup{"hola", {{"hola", "\x11xyunoabc"}}, {}, {"hola"},
           "'uno' block 0+4/0+3=3 run 0+4/0+4=0 mode 0+0/0+0=3 mode 4+0/3+0=0 ->0"},
    // A frame with nothing inside replaces the word by nothing.
    Lookup{"hola", {{"hola", "\x10" "abc"}}, {}, {"hola"},
           "'' block 0+4/0+0=3 run 0+4/0+4=0 mode 0+0/0+0=1 mode 4+0/0+0=0 ->0"},
    // A reply shorter than its frame cannot be taken apart: no hit, the word stays.
    Lookup{"hola", {{"hola", "\x10" "ab"}}, {}, {"hola"}, "'hola' block 0+4/0+4=3 run 0+4/0+4=0 ->0"},
    Lookup{"hola", {{"hola", "\x11x+ab"}}, {}, {"hola"}, "'hola' block 0+4/0+4=3 run 0+4/0+4=0 ->0"}));

// Pronunciation tags go to the look-up whole and without ESC and backslashes; their
// reply is never used, but a frame's markers stay: at the input positions of the tag's
// framed part, and both at the output position where the tag stands, since the frame
// encloses no text.
INSTANTIATE_TEST_SUITE_P(PronunciationTags, WordLookup, testing::Values(
    Lookup{"a\x1B\\Prn=casa\\b", {}, {}, {"a", "a", "\x1B\\Prn=casa\\", "Prn=casa", "prn=casa", "b", "b"},
           "'ab' block 0+13/0+2=3 run 0+13/0+2=0 ->0"},
    Lookup{"a\x1B\\Prn=casa\\b", {{"Prn=casa", "XYZ"}}, {}, {"a", "a", "\x1B\\Prn=casa\\", "Prn=casa", "b", "b"},
           "'ab' block 0+13/0+2=3 run 0+13/0+2=0 ->0"},
    Lookup{"a\x1B\\Prn=casa\\b", {{"Prn=casa", "\x10.uno.."}}, {}, {"a", "a", "\x1B\\Prn=casa\\", "Prn=casa", "b", "b"},
           "'ab' block 0+13/0+2=3 run 0+13/0+2=0 mode 3+0/1+0=1 mode 11+0/1+0=0 ->0"},
    // After a mark: the tag is looked up and the decision stays open.
    Lookup{"Ya.\x1B\\Prn=x\\ Y", {}, {}, {"Ya.", "Ya", "ya.", "ya", "\x1B\\Prn=x\\", "Prn=x", "prn=x", "Y", "y"},
           "'Ya.' block 0+12/0+3=0 run 0+3/0+3=0 ->1 | 'Y' block 12+1/3+1=3 run 12+1/3+1=0 ->0"}));

// ---- Replies the callback cannot be trusted with ----------------------------------------

class UntrustedReply : public testing::Test {
protected:
    ScannerHarness harness;
};

TEST_F(UntrustedReply, ACountBeyondTheAreaIsNoHit) {
    harness.host.lookupAnswer("hola", "uno");
    harness.host.forgeNextReplyCount(2000);
    EXPECT_EQ(harness.scanAll("hola", kHideRuns), "'hola' block 0+4/0+4=3 ->0");
}

TEST_F(UntrustedReply, AReplyMustLeaveRoomForItsNul) {
    std::string fits(1023, 'r');
    harness.host.lookupAnswer("hola", fits);
    harness.host.lookupAnswer("casa", fits + "r");
    EXPECT_EQ(harness.scanAll("hola casa", kHideRuns), "'" + fits + " casa' block 0+9/0+1028=3 ->0");
}

TEST_F(UntrustedReply, AReplyMustFitWithTheBytesPutBack) {
    // "(hola)" is found as "hola": one byte goes back in front and one behind.
    harness.host.lookupAnswer("hola", std::string(1021, 'r'));
    harness.host.lookupAnswer("casa", std::string(1022, 'r'));
    EXPECT_EQ(harness.scanAll("(hola) (casa)", kHideRuns),
              "'(" + std::string(1021, 'r') + ") (casa)' block 0+13/0+1030=3 ->0");
}

TEST(WithoutLookup, WordsAndTagsPassUnchanged) {
    ScannerHarness harness(false);
    EXPECT_EQ(harness.scanAll("Casa, \x1B\\Prn=casa\\(Casa).", kHideRuns),
              "'Casa, (Casa).' block 0+24/0+13=0 ->1 | '' block 24+0/13+0=3 ->0");
    EXPECT_TRUE(harness.host.lookups().empty());
}

TEST(LongPronunciationTag, IsNotLookedUp) {
    // Its look-up indices are 16-bit; a tag longer than 65535 bytes is only consumed.
    ScannerHarness harness;
    std::string tag = "\x1B\\Prn=" + std::string(70000, 'x') + "\\";
    EXPECT_EQ(harness.scanAll(tag + "a", kHideRuns), "'a' block 0+70008/0+1=3 ->0");
    EXPECT_EQ(harness.host.lookups(), (Words{"a", "a"}));
}

TEST(LookupCopy, WithoutMemoryTheWordStaysAsWritten) {
    // Allocations from here: the harness's target text, the block-start marker, the
    // word-run marker, then the working copy.
    ScannerHarness harness;
    harness.host.lookupAnswer("hola", "uno");
    harness.host.feed("hola");
    harness.host.failAllocation(4);
    EXPECT_EQ(harness.render(harness.scanToEnd(), 0), "'hola' block 0+4/0+4=3 run 0+4/0+4=0 ->0");
    EXPECT_TRUE(harness.host.lookups().empty());
    harness.destroyScanner();
    EXPECT_EQ(harness.host.liveBlocks(), 0u);
}

}  // namespace
