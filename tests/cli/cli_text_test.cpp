// SPDX-License-Identifier: MIT
// velmora-cli's text side: encodings, the ESC notation and the look-up file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_text.h"

namespace {

// Follows text from the user's file to the bytes the module reads: conversion to Windows-1252,
// then the ESC notation, and apart from these the parsing of the look-up file. The functions
// report through lists of TextProblem: an entry among the problems goes with a false result, while
// a warning lets the text through. Conversion and ESC expansion can also keep a list of file
// offsets, so that a place in the module's input can be traced back to the file. Lines and columns
// count from 1, and columns count characters, not bytes.
struct Conversion {
    const char *utf8;
    const char *windows1252;
};

class Utf8ToWindows1252 : public testing::TestWithParam<Conversion> {};

// The form with four arguments takes no policy for unmappable characters, so success here means
// that each character had a byte of its own.
TEST_P(Utf8ToWindows1252, GivesTheByteOfEveryCharacter) {
    std::string out;
    std::vector<TextProblem> problems;
    EXPECT_TRUE(toWindows1252(GetParam().utf8, InputEncoding::Utf8, out, problems));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(out, GetParam().windows1252);
}

// The first row turns the two bytes C3 A9 into the single byte E9. Characters from the 0x80 to
// 0x9F range, such as the euro sign, need a table, since their code points differ from their
// bytes. U+0081 and U+009D have no assigned character in Windows-1252 and go through as the bytes
// 0x81 and 0x9D.
INSTANTIATE_TEST_SUITE_P(Characters, Utf8ToWindows1252, testing::Values(
    Conversion{"Ol\xC3\xA9", "Ol\xE9"},                                      // é
    Conversion{"\xC3\xB1\xC3\x91\xC2\xBF\xC2\xA1", "\xF1\xD1\xBF\xA1"},      // ñ Ñ ¿ ¡
    Conversion{"\xE2\x82\xAC", "\x80"},                                      // €
    Conversion{"\xE2\x80\x9Cx\xE2\x80\x9D", "\x93x\x94"},                    // “x”
    Conversion{"\xC5\xB8", "\x9F"},                                          // Ÿ
    Conversion{"\xC2\x81\xC2\x9D", "\x81\x9D"},                              // unassigned bytes pass
    Conversion{"\xEF\xBB\xBFHola", "Hola"},                                  // a byte-order mark is skipped
    Conversion{"a\x1B" "b\r\n", "a\x1B" "b\r\n"}));                          // controls stay

struct Rejection {
    const char *utf8;
    int line;
    int column;
    const char *says;
};

class Utf8Rejections : public testing::TestWithParam<Rejection> {};

// Exactly one problem is expected, so a broken sequence of several bytes, such as the overlong
// NUL, is reported once at its first byte.
TEST_P(Utf8Rejections, NameTheLineAndColumn) {
    std::string out;
    std::vector<TextProblem> problems;
    EXPECT_FALSE(toWindows1252(GetParam().utf8, InputEncoding::Utf8, out, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, GetParam().line);
    EXPECT_EQ(problems[0].column, GetParam().column);
    EXPECT_NE(problems[0].what.find(GetParam().says), std::string::npos) << problems[0].what;
}

INSTANTIATE_TEST_SUITE_P(Characters, Utf8Rejections, testing::Values(
    Rejection{"Hola\nque \xE4\xB8\xAD tal", 2, 5, "U+4E2D"},           // a CJK character
    Rejection{"\xC3\xA1\xC3\xA9\xE2\x86\x92", 1, 3, "U+2192"},         // columns count characters
    Rejection{"a\r\nb\xF0\x9F\x98\x80", 2, 2, "U+1F600"},              // CR LF is one line end
    Rejection{"Ol\xE9", 1, 3, "invalid UTF-8 byte 0xE9"},              // Windows-1252 given as UTF-8
    Rejection{"\xC0\x80", 1, 1, "invalid UTF-8"},                      // overlong NUL
    Rejection{"x\xED\xA0\x80", 1, 2, "invalid UTF-8"},                 // a surrogate
    Rejection{"ab\xE2\x82", 1, 3, "invalid UTF-8"}));                  // cut short at the end

// Conversion goes on after a failure, so one run lists the whole set of bad characters. The second
// arrow is at column 5, after an arrow, a blank, the y and another blank.
TEST(Utf8Rejections, ReportEveryCharacterAndDropNone) {
    std::string out;
    std::vector<TextProblem> problems;
    EXPECT_FALSE(toWindows1252("\xE2\x86\x92 y \xE2\x86\x90\n\xCE\xB1", InputEncoding::Utf8, out, problems));
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[1].column, 5);
    EXPECT_EQ(problems[2].line, 2);
}

// Includes NUL and the unassigned bytes: this input is already in the module's encoding, so there
// is nothing to look up or refuse.
TEST(Windows1252Input, PassesEveryByteUnchanged) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += char(b);
    std::string out;
    std::vector<TextProblem> problems;
    EXPECT_TRUE(toWindows1252(bytes, InputEncoding::Windows1252, out, problems));
    EXPECT_EQ(out, bytes);
}

TEST(Windows1252Text, ReadsBackAsUtf8) {
    EXPECT_EQ(utf8FromWindows1252("Ol\xE9 \x80 \x93" "a\x94"), "Ol\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9C" "a\xE2\x80\x9D");
}

struct Notation {
    const char *written;
    const char *read;
};

class EscNotation : public testing::TestWithParam<Notation> {};

// Expansion is a single pass whose output is not read again. Otherwise the "<ESC>" that comes from
// "<<ESC>" would itself turn into an ESC byte.
TEST_P(EscNotation, TurnsIntoTheBytesTheModuleReads) { EXPECT_EQ(expandEscNotation(GetParam().written), GetParam().read); }

// The closing > must follow the C directly, which keeps "<ESCUELA>" as text. In "<<<ESC>" the
// first < is plain and the remaining six characters are the literal form, giving "<<ESC>".
INSTANTIATE_TEST_SUITE_P(Forms, EscNotation, testing::Values(
    Notation{"<ESC>R5", "\x1BR5"},
    Notation{"<ESC>\\Rate=5\\", "\x1B\\Rate=5\\"},
    Notation{"<ESC><ESC>", "\x1B\x1B"},
    Notation{"<<ESC>", "<ESC>"},                       // the literal form
    Notation{"<<<ESC>", "<<ESC>"},                     // a plain < before the literal form
    Notation{"<ESC", "<ESC"},                          // incomplete: text
    Notation{"<esc>R5", "\x1BR5"},                     // any letter case
    Notation{"<Esc>", "\x1B"},
    Notation{"<<esc>", "<esc>"},                       // the literal form keeps the case written
    Notation{"<ESCUELA>", "<ESCUELA>"},
    Notation{"\\e", "\\e"},                            // backslashes are never special
    Notation{"a\x1B" "b", "a\x1B" "b"}));              // a raw ESC passes

// The offsets are changed in place to match the shorter text. A replaced run maps to where it
// began: the ESC byte to 1, and the five bytes of the literal "<ESC>" to 9, while the R after the
// first code keeps its own offset 6.
TEST(EscNotation, KeepsTheFileOffsetOfEveryByte) {
    std::vector<uint32_t> offsets = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    // "a<esc>R5 <<ESC>": the ESC comes from the five bytes at 1, the literal from 9.
    EXPECT_EQ(expandEscNotation("a<esc>R5 <<ESC>", &offsets), "a\x1BR5 <ESC>");
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 1, 6, 7, 8, 9, 9, 9, 9, 9, 13}));
}

struct Unmapped {
    const char *utf8;
    Unmappable policy;
    const char *windows1252;   // what the module reads
    const char *warns;         // part of the first warning
};

class UnmappableCharacters : public testing::TestWithParam<Unmapped> {};

// A replaced character is a warning and not a problem, so the call succeeds. A row may give more
// than one warning, as Ł and ź do in the same word, so the test asks for at least one and reads
// the first.
TEST_P(UnmappableCharacters, BecomeTheirNearestFormOrAQuestionMarkWithAWarning) {
    std::string out;
    std::vector<TextProblem> problems, warnings;
    EXPECT_TRUE(toWindows1252(GetParam().utf8, InputEncoding::Utf8, GetParam().policy, out, problems, warnings,
                              nullptr));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(out, GetParam().windows1252);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings[0].what.find(GetParam().warns), std::string::npos) << warnings[0].what;
}

// The forms are ICU's (compatibility forms, accents off, Latin-ASCII): each of these is one
// that ICU's own transforms give, checked by hand against the Unicode character database.
INSTANTIATE_TEST_SUITE_P(Policies, UnmappableCharacters, testing::Values(
    Unmapped{"x \xE2\x86\x92 y", Unmappable::Translit, "x -> y", "U+2192"},        // arrow: Latin-ASCII
    Unmapped{"\xC5\x81\xC3\xB3" "d\xC5\xBA", Unmappable::Translit, "L\xF3" "dz", "U+0141"},  // Ł stroke off, ź accent off
    Unmapped{"\xEF\xAC\x81n", Unmappable::Translit, "fin", "written as 'fi'"},     // the ligature fi
    Unmapped{"\xEF\xBC\xA1", Unmappable::Translit, "A", "U+FF21"},                 // full-width A
    Unmapped{"a\xE2\x80\x90" "b", Unmappable::Translit, "a-b", "U+2010"},             // hyphen
    // No form at all: a blank, since "?" would end a sentence as a question.
    Unmapped{"\xE4\xB8\xAD.", Unmappable::Translit, " .", "U+4E2D '\xE4\xB8\xAD' has no Windows-1252 form; written as ' '"},
    Unmapped{"\xF0\x9F\x98\x80\xEF\xB8\x8F!", Unmappable::Translit, " !", "U+1F600"},   // an emoji, its variation selector left out
    Unmapped{"a\xE2\x80\x8F" "b", Unmappable::Translit, "a b", "U+200F"},          // a direction mark
    Unmapped{"q\xCC\x81", Unmappable::Translit, "q", "U+0301 '\xCC\x81' has no Windows-1252 form; left out"},
    Unmapped{"x\n \xE2\x86\x92", Unmappable::Replace, "x\n ?", "written as '?'"}));

// Canonical composition comes first: a decomposed letter is the letter Windows-1252 holds,
// also when its marks come in another order or it was written precomposed with one more.
struct Composed {
    const char *utf8;
    const char *windows1252;
    std::vector<uint32_t> offsets;
};

class ComposedCharacters : public testing::TestWithParam<Composed> {};

TEST_P(ComposedCharacters, AreReadInTheirComposedForm) {
    std::string out;
    std::vector<TextProblem> problems, warnings;
    std::vector<uint32_t> offsets;
    EXPECT_TRUE(toWindows1252(GetParam().utf8, InputEncoding::Utf8, Unmappable::Stop, out, problems, warnings, &offsets));
    EXPECT_EQ(out, GetParam().windows1252);
    EXPECT_TRUE(problems.empty()) << problems[0].what;
    EXPECT_EQ(offsets, GetParam().offsets);
}

INSTANTIATE_TEST_SUITE_P(Nfc, ComposedCharacters, testing::Values(
    Composed{"Cafe\xCC\x81.", "Caf\xE9.", {0, 1, 2, 3, 6, 7}},              // e and the acute accent
    Composed{"n\xCC\x83o", "\xF1o", {0, 3, 4}},                            // n and the tilde
    Composed{"\xE2\x84\xAB", "\xC5", {0, 3}},                             // the angstrom sign is Å
    Composed{"c\xCC\xA7" "a", "\xE7" "a", {0, 3, 4}}));                        // c and the cedilla

// The é has a Windows-1252 byte and gives no warning, but it still counts as a column, which puts
// the arrow third after the blank and the é.
TEST(UnmappableCharacters, AreWarnedAboutAtTheirLineAndColumn) {
    std::string out;
    std::vector<TextProblem> problems, warnings;
    EXPECT_TRUE(toWindows1252("x\n \xC3\xA9\xE2\x86\x92", InputEncoding::Utf8, Unmappable::Replace, out, problems,
                              warnings, nullptr));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].line, 2);
    EXPECT_EQ(warnings[0].column, 3);
}

// The same arrow that the other policies warn about becomes a problem here, and the result is
// false.
TEST(UnmappableCharacters, StopTheTextUnderStop) {
    std::string out;
    std::vector<TextProblem> problems, warnings;
    EXPECT_FALSE(toWindows1252("\xE2\x86\x92", InputEncoding::Utf8, Unmappable::Stop, out, problems, warnings, nullptr));
    EXPECT_EQ(problems.size(), 1u);
    EXPECT_TRUE(warnings.empty());
}

// The list has one entry per output byte and one more for the end of the file. The byte-order mark
// takes offsets 0 to 2, so é starts at 3 and the arrow at 5. Both bytes of "->" point to that 5, a
// follows at 8, and the file ends at 9.
TEST(Windows1252Text, KeepsTheFileOffsetOfEveryByte) {
    std::string out;
    std::vector<TextProblem> problems, warnings;
    std::vector<uint32_t> offsets;
    // A BOM, é (2 bytes), → (3 bytes, written as two), a.
    ASSERT_TRUE(toWindows1252("\xEF\xBB\xBF\xC3\xA9\xE2\x86\x92" "a", InputEncoding::Utf8, Unmappable::Translit, out,
                              problems, warnings, &offsets));
    EXPECT_EQ(out, "\xE9->a");
    EXPECT_EQ(offsets, (std::vector<uint32_t>{3, 5, 5, 8, 9}));
}

// The offset counts bytes of the file in its own encoding. The x is at byte 5 in UTF-8, where é
// takes two bytes, and at byte 4 in Windows-1252, yet both give column 2.
TEST(Windows1252Text, PlacesAnOffsetOnItsLineAndColumn) {
    int line = 0, column = 0;
    lineAndColumn("ab\n\xC3\xA9x", InputEncoding::Utf8, 5, line, column);   // the x after é
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 2);
    lineAndColumn("ab\n\xE9x", InputEncoding::Windows1252, 4, line, column);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 2);
}

// Comment and blank lines are passed over and the CR of a CR LF is not part of the replacement. A
// word with nothing after its TAB is valid and maps to an empty replacement.
TEST(LookupFile, ReadsWordTabReplacementLines) {
    LookupTable table;
    std::vector<TextProblem> problems;
    EXPECT_TRUE(parseLookupTable("# comment\ncasa\thogar\r\n\nSr.\tse\xF1or\nvac\xEDo\t\n", table, problems));
    EXPECT_TRUE(problems.empty());
    // Checked before the lookups below, because [] on a map adds a missing key and would change
    // the size.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table["casa"], "hogar");
    EXPECT_EQ(table["Sr."], "se\xF1or");
    EXPECT_EQ(table["vac\xEDo"], "");
    EXPECT_EQ(table.count("# comment"), 0u);
}

// The first TAB ends the word and later ones belong to the replacement. The last line needs no
// line break.
TEST(LookupFile, KeepsEverythingAfterTheFirstTab) {
    LookupTable table;
    std::vector<TextProblem> problems;
    EXPECT_TRUE(parseLookupTable("a\tb\tc d", table, problems));
    EXPECT_EQ(table["a"], "b\tc d");
}

struct BadLine {
    std::string file;
    int line;
    const char *says;
};

class LookupFileErrors : public testing::TestWithParam<BadLine> {};

// One faulty line gives one problem, and the whole call then reports failure even if other lines
// were good.
TEST_P(LookupFileErrors, NameTheLine) {
    LookupTable table;
    std::vector<TextProblem> problems;
    EXPECT_FALSE(parseLookupTable(GetParam().file, table, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, GetParam().line);
    EXPECT_NE(problems[0].what.find(GetParam().says), std::string::npos) << problems[0].what;
}

INSTANTIATE_TEST_SUITE_P(Lines, LookupFileErrors, testing::Values(
    BadLine{"casa\thogar\nperro gato\n", 2, "no TAB"},
    BadLine{"\tnada\n", 1, "empty"},
    BadLine{"casa\thogar\n#\n\ncasa\tcasita\n", 4, "already defined on line 1"},
    BadLine{"x\t" + std::string(kMaxReplyLength + 1, 'y'), 1, "replacement is longer"},
    BadLine{std::string(kMaxKeyLength + 1, 'k') + "\tv", 1, "never looks such words up"}));

}  // namespace
