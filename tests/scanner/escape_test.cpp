// SPDX-License-Identifier: MIT
// Escape codes and tags: their markers, value limits and spans, the codes that act on the
// scanner (modes, flush, continue, reset, names) and the verbatim regions.
#include <string>

#include <gtest/gtest.h>

#include "scanner_harness.h"

namespace {

// ---- Marker-making codes, between "a" and "b": ESC at input 1, output 1 ----------------

struct Value {
    std::string sequence;   // what follows the ESC, or the tag between its backslashes
    std::string marker;
    int64_t value;
};

void PrintTo(const Value &v, std::ostream *out) { *out << escapeBytes(v.sequence); }

// "a" ESC code "b": the block spans all of it, the text is "ab", and the marker covers
// ESC and code (1 + length bytes from input 1), with no output.
std::string codeBlock(const Value &v) {
    size_t length = v.sequence.size();
    return "'ab' block 0+" + std::to_string(length + 3) + "/0+2=3 " + v.marker + " 1+" + std::to_string(length + 1) +
           "/1+0=" + std::to_string(int32_t(v.value)) + " ->0";
}

class CodeValue : public testing::TestWithParam<Value> {};

TEST_P(CodeValue, GivesItsMarkerWithTheValueLimited) {
    ScannerHarness harness;
    EXPECT_EQ(harness.scanAll("a\x1B" + GetParam().sequence + "b", kHideRuns), codeBlock(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Codes, CodeValue, testing::Values(
    Value{"R0", "rate", 1}, Value{"R5", "rate", 5}, Value{"r25", "rate", 9},
    Value{"R99999999999", "rate", 9}, Value{"R00000000000000000005", "rate", 5},
    Value{"I0", "pitch", 1}, Value{"i3", "pitch", 3}, Value{"V12", "vol", 9}, Value{"v9", "vol", 9},
    Value{"S0", "s", 1}, Value{"s4", "s", 4},
    Value{"SF12", "spk", 9 + 0x20000}, Value{"sm3", "spk", 3 + 0x10000}, Value{"Sf0", "spk", 1 + 0x20000},
    Value{"SM9", "spk", 9 + 0x10000},
    Value{"W0", "wait", 0}, Value{"w5", "wait", 5}, Value{"W12", "wait", 9},
    Value{"P0", "p", 1}, Value{"p7", "p", 7},
    Value{"B0", "beep", 0}, Value{"b10", "beep", 9},
    Value{"T1", "tone", 1}, Value{"T12", "tone", 9}, Value{"Ta", "tone", 10}, Value{"tc", "tone", 12},
    Value{"Tf", "tone", 15}, Value{"TA", "tone", 10}, Value{"TC", "tone", 12}, Value{"tF", "tone", 15},
    Value{"AF", "art", 'F'}, Value{"ap", "art", 'p'}, Value{"aF", "art", 'F'},
    Value{"N123456", "mark", 123456}, Value{"n0", "mark", 0}, Value{"N4294967295", "mark", 0xFFFFFFFF},
    Value{"N4294967296", "mark", 0xFFFFFFFF}, Value{"N99999999999999999999", "mark", 0xFFFFFFFF},
    Value{"H0", "pause", 1}, Value{"h5", "pause", 5}, Value{"H10000000", "pause", 10000000},
    Value{"H10000001", "pause", 10000000}, Value{"H99999999999", "pause", 10000000},
    Value{"\"", "quote", 0}, Value{"@N", "pos", 'N'}, Value{"@v", "pos", 'v'}, Value{"@@", "pos", '@'},
    Value{"@A", "pos", 'A'}));

// ---- Marker-making tags, between "a" and "b": "a" ESC "\" body "\" "b" -----------------------

// The marker covers the whole tag, both backslashes included: body + 3 bytes from input 1.
std::string tagBlock(const Value &v) {
    size_t length = v.sequence.size();
    return "'ab' block 0+" + std::to_string(length + 5) + "/0+2=3 " + v.marker + " 1+" + std::to_string(length + 3) +
           "/1+0=" + std::to_string(int32_t(v.value)) + " ->0";
}

class TagValue : public testing::TestWithParam<Value> {};

TEST_P(TagValue, GivesItsMarkerOverTheWholeTag) {
    ScannerHarness harness;
    EXPECT_EQ(harness.scanAll("a\x1B\\" + GetParam().sequence + "\\b", kHideRuns), tagBlock(GetParam()));
}

// Line feeds before the name are tag spacing: they belong to the tag and count.
TEST_P(TagValue, IsFoundAfterLineFeeds) {
    ScannerHarness harness;
    Value v = GetParam();
    v.sequence = "\n\n\n" + v.sequence;
    EXPECT_EQ(harness.scanAll("a\x1B\\" + v.sequence + "\\b", kHideRuns), tagBlock(v));
}

INSTANTIATE_TEST_SUITE_P(Tags, TagValue, testing::Values(
    Value{"Rate=150", "rate", 9}, Value{"rate=0", "rate", 1}, Value{" Rate\r\n= 150", "rate", 9},
    Value{"\nRate=1", "rate", 1}, Value{"\n\n\n\n\nRate=5", "rate", 5}, Value{"Rate=5 x", "rate", 5}, Value{"RATE = \xA0" "7", "rate", 7},
    Value{"Pit=4", "pitch", 4}, Value{"Vol=0", "vol", 1}, Value{"S=12", "s", 9},
    Value{"Spk=F12", "spk", 9 + 0x20000}, Value{"spk=m0", "spk", 1 + 0x10000},
    Value{"Wait=12", "wait", 9}, Value{"wait=0", "wait", 0}, Value{"Beep=3", "beep", 3},
    Value{"Tone=12", "tone", 9}, Value{"Tone=C", "tone", 12}, Value{"tone=a", "tone", 10}, Value{"TONE=F", "tone", 15},
    Value{"Art=p", "art", 'p'}, Value{"ART=F", "art", 'F'},
    Value{"Mrk=7", "mark", 7}, Value{"Mrk=4294967296", "mark", 0xFFFFFFFF},
    Value{"Pau=0", "pause", 1}, Value{"Pau=12345678", "pause", 10000000},
    Value{"Pos=N", "pos", 'N'}, Value{" pos = v", "pos", 'v'},
    Value{"Chr=calm", "style", 1}, Value{"Chr=computer", "style", 2}, Value{"Chr=excited", "style", 3},
    Value{"Chr=loud", "style", 4}, Value{"Chr=monotone", "style", 5}, Value{"Chr=noprosody", "style", 6},
    Value{"Chr=normal", "style", 0}, Value{"Chr=singing", "style", 7}, Value{"CHR=Whisper", "style", 8},
    Value{"\"", "quote", 0}, Value{"Rst", "reset", 0}));

// ---- Sequences that act on the scanner, and sequences without meaning ---------------------

struct Case {
    std::string input;
    std::string blocks;
};

void PrintTo(const Case &c, std::ostream *out) { *out << escapeBytes(c.input); }

class EscapeCase : public testing::TestWithParam<Case> {};

TEST_P(EscapeCase, GivesTheseBlocks) {
    ScannerHarness harness;
    EXPECT_EQ(harness.scanAll(GetParam().input, kHideRuns), GetParam().blocks);
    harness.destroyScanner();
    EXPECT_EQ(harness.host.liveBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(NoMeaning, EscapeCase, testing::Values(
    // The ESC is dropped and what follows is text of the condition before it.
    Case{"a\x1Bxb", "'axb' block 0+4/0+3=3 ->0"},
    Case{"a\x1BMb", "'aMb' block 0+4/0+3=3 ->0"},
    Case{"a\x1BTgb", "'aTgb' block 0+5/0+4=3 ->0"},
    Case{"a\x1B@xb", "'a@xb' block 0+5/0+4=3 ->0"},
    Case{"a\x1B%1", "'a%1' block 0+4/0+3=3 ->0"},
    Case{"a\x1B\r\nb", "'a b' block 0+5/0+3=3 ->0"},
    Case{"a\x1B\x1B\"b", "'ab' block 0+5/0+2=3 quote 2+2/1+0=0 ->0"},
    // Tags nobody knows, and empty tags.
    Case{"a\x1B\\Foo=1\\b", "'ab' block 0+10/0+2=3 ->0"},
    Case{"a\x1B\\\tRate=5\\b", "'ab' block 0+12/0+2=3 ->0"},
    Case{"a\x1B\\Pos=x\\b", "'ab' block 0+10/0+2=3 ->0"},
    Case{"a\x1B\\Tone=g\\b", "'ab' block 0+11/0+2=3 ->0"},
    Case{"a\x1B\\\\b", "'ab' block 0+5/0+2=3 ->0"},
    Case{"a\x1B\\ \\b", "'ab' block 0+6/0+2=3 ->0"},
    Case{"a\x1B\\Prn=\\b", "'ab' block 0+9/0+2=3 ->0"},
    // A lone LF in a tag goes to flex's default rule: consumed without effect, and counted,
    // so that every later position stays true.
    Case{"a\x1B\\\nxb", "'a' block 0+6/0+1=3 ->0"},
    Case{"a\x1B\\\n\n\n9\\b", "'ab' block 0+9/0+2=3 ->0"},
    Case{"a\x1B\\\n\n\nQ\\b", "'ab' block 0+9/0+2=3 ->0"},
    Case{"a\x1B\\\n\n\nvol=3\\b", "'ab' block 0+13/0+2=3 vol 1+11/1+0=3 ->0"},
    Case{"a\x1B\\\n\n\n x\\b", "'ab' block 0+10/0+2=3 ->0"},
    Case{"a\x1B\\\nXyz\\ b\x1BN7e.", "'a be.' block 0+15/0+5=0 mark 10+3/3+0=7 ->1 | '' block 15+0/5+0=3 ->0"},
    // Spacing up to the closing backslash is an empty tag: every byte counts.
    Case{"a\x1B\\\n\n\n\\b", "'ab' block 0+8/0+2=3 ->0"},
    // An ESC at the very end.
    Case{"a\x1B", "'a' block 0+2/0+1=3 ->0"},
    Case{"a\x1B\\Rate=5", "'a' block 0+9/0+1=3 rate 1+8/1+0=5 ->0"}));

INSTANTIATE_TEST_SUITE_P(UnclosedTags, EscapeCase, testing::Values(
    // A tag without its backslash ends at the end of its line, or at the next ESC, and what
    // follows is text again; its marker covers what it took.
    // A small letter after the line end: a capital would end the short line before it as a heading
    Case{"Uno \x1B\\Rate=5 sin cerrar.\ndos.", "'Uno  dos.' block 0+29/0+9=0 rate 4+20/4+0=5 ->1 | '' block 29+0/9+0=3 ->0"},
    Case{"a\x1B\\Rate=5 x\r\nb", "'a b' block 0+14/0+3=3 rate 1+10/1+0=5 ->0"},
    Case{"a\x1B\\Foo\rbar\nc", "'a c' block 0+12/0+3=3 ->0"},
    Case{"a\x1B\\Foo\x1BR5b", "'ab' block 0+10/0+2=3 rate 6+3/1+0=5 ->0"},
    Case{"a\x1B\\\x1BR5b", "'ab' block 0+7/0+2=3 rate 3+3/1+0=5 ->0"},
    // A pronunciation tag too: its text ends with its line.
    Case{"a\x1B\\Prn=casa\nb\\c", "'a b\\\\c' block 0+15/0+5=3 ->0"},
    // After a mark the line end decides, as it would without the tag.
    Case{"Hola.\x1B\\Rate=5\nAdios", "'Hola.' block 0+5/0+5=0 ->1 | 'Adios' block 5+14/5+5=3 rate 5+8/5+0=5 ->0"}));

INSTANTIATE_TEST_SUITE_P(MarkersOnly, EscapeCase, testing::Values(
    // A block of markers gets one space of text at the end of the input, unless its
    // markers are only modes, which need none.
    Case{"\x1BR5", "' ' block 0+3/0+1=3 rate 0+3/0+0=5 ->0"},
    Case{"\x1BM1", "'' block 0+3/0+0=3 read 0+3/0+0=1 ->0"},
    Case{"\x1B/\x1BR5", "' ' block 0+5/0+1=3 rate 2+3/0+0=5 ->0"}));

INSTANTIATE_TEST_SUITE_P(StateTags, EscapeCase, testing::Values(
    // Spell and pronunciation tags say something only when the state changes, and a tag
    // that said nothing must not stretch an earlier marker.
    Case{"a\x1B\\Spell=on\\b\x1B\\spell=ON\\c", "'abc' block 0+25/0+3=3 spell 1+11/1+0=1 ->0"},
    Case{"a\x1B\\Spell=off\\b", "'ab' block 0+14/0+2=3 ->0"},
    Case{"a\x1B\\Spell=on\\b\x1B\\Spell=off\\c", "'abc' block 0+26/0+3=3 spell 1+11/1+0=1 spell 13+12/2+0=0 ->0"},
    Case{"a\x1B\\Pron=addr\\b", "'ab' block 0+14/0+2=3 pron 1+12/1+0=1 ->0"},
    Case{"a\x1B\\Pron=std\\b", "'ab' block 0+13/0+2=3 ->0"},
    // Rst switches spell off first; only its own marker is stretched to the backslash.
    Case{"\x1B\\Spell=on\\a\x1B\\Rst\\b", "'ab' block 0+19/0+2=3 spell 0+11/0+0=1 spell 12+5/1+0=0 reset 12+6/1+0=0 ->0"},
    // A tag after a mark waits with the decision.
    Case{"Hola.\x1B\\Rate=5\\ Adios", "'Hola.' block 0+5/0+5=0 ->1 | 'Adios' block 5+15/5+5=3 rate 5+9/5+0=5 ->0"}));

INSTANTIATE_TEST_SUITE_P(ModeCodes, EscapeCase, testing::Values(
    // ESC M: 3 (or more) is the terminator read mode, where marks decide nothing.
    Case{"a\x1BM3" "b. C", "'ab. C' block 0+8/0+5=3 read 1+3/1+0=3 ->0"},
    Case{"a\x1BM9" "b. C", "'ab. C' block 0+8/0+5=3 read 1+3/1+0=3 ->0"},
    Case{"a\x1BM1" "bb. C", "'abb.' block 0+8/0+4=0 read 1+3/1+0=1 ->1 | 'C' block 8+1/4+1=3 ->0"},
    Case{"\x1BM3" "a\x1BM2" "bb. C", "'abb.' block 0+11/0+4=0 read 0+3/0+0=3 read 4+3/1+0=2 ->1 | 'C' block 11+1/4+1=3 ->0"},
    // Mode codes right after a mark end the sentence; their markers open the next block.
    Case{"Hola.\x1BM3" "adios. Fin", "'Hola.' block 0+5/0+5=0 ->1 | 'adios. Fin' block 5+13/5+10=3 read 5+3/5+0=3 ->0"},
    Case{"Hola.\x1B/adios", "'Hola.' block 0+5/0+5=0 ->1 | 'adios' block 5+7/5+5=3 mode 5+2/5+0=1 ->0"},
    Case{"\x1B/Hola.\x1B/adios",
         "'Hola.' block 0+7/0+5=0 mode 0+2/0+0=1 ->1 | 'adios' block 7+7/5+5=3 mode 7+0/5+0=1 mode 7+2/5+0=0 ->0"},
    Case{"a\x1B/b\x1B/c", "'abc' block 0+7/0+3=3 mode 1+2/1+0=1 mode 4+2/2+0=0 ->0"}));

INSTANTIATE_TEST_SUITE_P(FlushAndContinue, EscapeCase, testing::Values(
    Case{"hola\x1B" "Eadios", "'hola' block 0+6/0+4=1 ->1 | 'adios' block 6+5/4+5=3 ->0"},
    // Without text the flush code does nothing.
    Case{"\x1B" "Eadios", "'adios' block 0+7/0+5=3 ->0"},
    Case{"\x1BM3hola\x1B" "Eadios", "'hola' block 0+9/0+4=1 read 0+3/0+0=3 ->2 | 'adios' block 9+5/4+5=3 ->0"},
    // After a mark the markers met since stay in the flushed block.
    Case{"Hola.\x1BR5\x1B" "Eadios", "'Hola.' block 0+10/0+5=1 rate 5+3/5+0=5 ->1 | 'adios' block 10+5/5+5=3 ->0"},
    // ESC C after a mark: no sentence end; right after it a space is added, besides the blank's.
    Case{"Hola.\x1B" "C Adios", "'Hola.  Adios' block 0+13/0+12=3 ->0"},
    Case{"Hola. \x1B" "CAdios", "'Hola. Adios' block 0+13/0+11=3 ->0"},
    Case{"a\x1B" "Cb", "'ab' block 0+4/0+2=3 ->0"},
    Case{"\x1B/Hola.\x1B" "CAdios", "'Hola.Adios' block 0+14/0+10=3 mode 0+2/0+0=1 ->0"}));

INSTANTIATE_TEST_SUITE_P(ResetCode, EscapeCase, testing::Values(
    Case{"\x1B\\Spell=on\\a\x1B" "Fb", "'ab' block 0+15/0+2=3 spell 0+11/0+0=1 spell 12+2/1+0=0 reset 12+2/1+0=0 ->0"},
    Case{"\x1B\\Pron=addr\\a\x1B" "Fb", "'ab' block 0+16/0+2=3 pron 0+12/0+0=1 pron 13+2/1+0=0 reset 13+2/1+0=0 ->0"},
    Case{"a\x1B\\Rst\\b", "'ab' block 0+8/0+2=3 reset 1+6/1+0=0 ->0"},
    // It leaves the terminator read mode ...
    Case{"\x1BM3" "a\x1B" "Fbb. C", "'abb.' block 0+10/0+4=0 read 0+3/0+0=3 reset 4+2/1+0=0 ->1 | 'C' block 10+1/4+1=3 ->0"},
    // ... but keeps the alternate mode ...
    Case{"\x1BM3\x1B/a\x1B" "Fb. C",
         "'ab.' block 0+11/0+3=0 read 0+3/0+0=3 mode 3+2/0+0=1 reset 6+2/1+0=0 ->1 | 'C' block 11+1/3+1=3 mode 11+0/3+0=1 ->0"},
    // ... and a decision after a mark.
    Case{"Hola.\x1B" "F Adios", "'Hola.' block 0+5/0+5=0 ->1 | 'Adios' block 5+8/5+5=3 reset 5+2/5+0=0 ->0"}));

INSTANTIATE_TEST_SUITE_P(NameCodes, EscapeCase, testing::Values(
    // A name ends the block; a block of markers only gets one space.
    Case{"\x1B%Voz1", "' ' block 0+6/0+1=3 name 0+6/0+0=\"voz1\" ->0 | '' block 6+0/1+0=3 ->0"},
    Case{"\x1B%text", "'' block 0+6/0+0=3 ->0"},
    Case{"\x1B%TeXt", "'' block 0+6/0+0=3 ->0"},
    Case{"a\x1B\\Pp=Voz\\b", "'a' block 0+9/0+1=3 name 1+8/1+0=\"voz\" ->0 | 'b' block 9+2/1+1=3 ->0"},
    Case{"a\x1B\\ Pp = V_2$\\b", "'a' block 0+13/0+1=3 name 1+12/1+0=\"v_2$\" ->0 | 'b' block 13+2/1+1=3 ->0"},
    Case{"a\x1B\\Pp=text\\b", "'ab' block 0+12/0+2=3 ->0"},
    // After a mark the name waits in the pending markers and opens the next block.
    Case{"Hola.\x1B%voz Adios",
         "'Hola.' block 0+5/0+5=3 ->0 | '' block 5+6/5+0=0 name 5+5/5+0=\"voz\" ->1 | 'Adios' block 11+5/5+5=3 ->0"}));

INSTANTIATE_TEST_SUITE_P(Verbatim, EscapeCase, testing::Values(
    // Bytes pass unchanged, LF, TAB and the other region's closing code included.
    Case{"a\x1B/+x\n\ty\x1B/~z\x1B/+b", "'ax\\x0A\\x09y\\x1B/~zb' block 0+16/0+10=3 mode 1+3/1+0=2 mode 12+3/9+3=0 ->0"},
    Case{"\x1B/+\x1B/~\x1B/+", "'\\x1B/~' block 0+9/0+3=3 mode 0+3/0+0=2 mode 6+3/3+3=0 ->0"},
    Case{"\x1B/~\x1B/+\x1B/~", "'\\x1B/+' block 0+9/0+3=3 mode 0+3/0+0=3 mode 6+3/3+3=0 ->0"},
    Case{"\x1B/+Hola. Adios\x1B/+", "'Hola. Adios' block 0+17/0+11=3 mode 0+3/0+0=2 mode 14+3/11+3=0 ->0"},
    // The text ends inside the region: it is closed there.
    Case{"\x1B/~ab", "'ab' block 0+5/0+2=3 mode 0+3/0+0=3 mode 5+3/2+3=0 ->0"},
    // A NUL is dropped from the text; its input byte counts.
    Case{std::string("\x1B/+a\0b\x1B/+", 9), "'ab' block 0+9/0+2=3 mode 0+3/0+0=2 mode 6+3/2+3=0 ->0"},
    // Opened right after a mark: the sentence ends, the pending markers open the next block,
    // and no alternate mode is restated in front of the region (it would turn its parity).
    Case{"Hola.\x1B/+x\x1B/+",
         "'Hola.' block 0+5/0+5=0 ->1 | 'x' block 5+7/5+1=3 mode 5+3/5+0=2 mode 9+3/6+3=0 ->0"},
    // The alternate mode switched off after the mark: the next block began in it.
    Case{"\x1B/a.\x1B/ b",
         "'a.' block 0+4/0+2=0 mode 0+2/0+0=1 ->1 | ' b' block 4+4/2+2=3 mode 4+0/2+0=1 mode 4+2/2+0=0 ->0"}));

// ---- Modes restated at the start of a block ---------------------------------------------------

INSTANTIATE_TEST_SUITE_P(Restated, EscapeCase, testing::Values(
    Case{"\x1B\\Spell=on\\Hola. Adios",
         "'Hola.' block 0+17/0+5=0 spell 0+11/0+0=1 ->1 | 'Adios' block 17+5/5+5=3 spell 17+0/5+0=1 ->0"},
    // A pending switch-off is dropped, and nothing restates spell mode.
    Case{"\x1B\\Spell=on\\Hola. \x1B\\Spell=off\\Adios",
         "'Hola.' block 0+17/0+5=0 spell 0+11/0+0=1 ->1 | 'Adios' block 17+17/5+5=3 ->0"},
    Case{"\x1B\\Pron=addr\\Hola. Adios",
         "'Hola.' block 0+18/0+5=0 pron 0+12/0+0=1 ->1 | 'Adios' block 18+5/5+5=3 pron 18+0/5+0=1 ->0"},
    Case{"\x1B\\Spell=on\\\x1B/Hola. Adios",
         "'Hola.' block 0+19/0+5=0 spell 0+11/0+0=1 mode 11+2/0+0=1 ->1 | 'Adios' block 19+5/5+5=3 spell 19+0/5+0=1 "
         "mode 19+0/5+0=1 ->0"}));

}  // namespace
