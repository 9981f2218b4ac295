// SPDX-License-Identifier: MIT
// lexicon_builder refuses a list that breaks the format's limits, naming the line, so a
// bad edit of lexicon/data/ fails the build instead of missing at run time.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lexicon/lexicon.h"
#include "lexicon/source_lists.h"

namespace {

struct BuilderRun {
    int status;
    std::string errors;
    std::string output;
};

BuilderRun runBuilder(const std::string &kind, const std::string &list, const std::string &caseName) {
    const std::string base = std::string(VELMORA_BUILDER_SCRATCH "/") + caseName;
    std::FILE *file = std::fopen((base + ".txt").c_str(), "wb");
    if (file == nullptr) return {-1, "cannot write " + base, ""};
    std::fwrite(list.data(), 1, list.size(), file);
    std::fclose(file);
    std::remove((base + ".cpp").c_str());
    const std::string command = std::string("'" VELMORA_LEXICON_BUILDER "' ") + kind + " '" + base + ".txt' '" +
                                base + ".cpp' 2>'" + base + ".err'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readWholeFile(base + ".err"), readWholeFile(base + ".cpp")};
}

std::string caseName(const testing::TestParamInfo<int> &info) { return "case" + std::to_string(info.param); }

struct BadList {
    const char *kind;
    std::string list;
    int line;
    const char *reason;   // a fragment of the message
};

// Distinct three-byte keys "aa.", "ab.", ...: up to 26 x 36 of them.
std::string threeByteKeys(int count) {
    const std::string second = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string list;
    for (int i = 0; i < count; ++i) list += std::string(1, char('a' + i / 36)) + second[size_t(i % 36)] + ".\n";
    return list;
}

// Names of 42 random letters for 130 characters: pairs cannot shrink them below the
// 2048 bytes that 11-bit offsets reach.
std::string longNames() {
    std::string list;
    unsigned seed = 12345;
    for (int byte = 0x21; byte <= 0xFF; ++byte) {
        const bool kept = (byte <= 0x40) || (byte >= 0x5B && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xBF) ||
                          byte >= 0xDF;
        if (!kept) continue;
        char field[16];
        std::snprintf(field, sizeof field, "U+%04X\t", byte);
        list += field;
        for (int k = 0; k < kLexiconNameMax; ++k) {
            seed = seed * 1103515245u + 12345u;
            list += char('a' + (seed >> 16) % 26);
        }
        list += "\n";
    }
    return list;
}

const BadList kBadLists[] = {
    {"abbreviations", "Sr.\n# comment\nSR.\n", 3, "once case and accents are folded"},
    {"abbreviations", "p\xC3\xA1g.\nP\xC3\x81G.\n", 2, "once case and accents are folded"},
    {"abbreviations", "pp.\tcase\npp.\tend\n", 2, "once case and accents are folded"},
    {"abbreviations", "S.\tcase\ns.\n", 2, "once case and accents are folded"},
    {"abbreviations", "S.\tcase\nS.\tcase end\n", 2, "once case and accents are folded"},
    {"abbreviations", "etc.\tend\nSr.\tcapital\n", 2, "unknown flag \"capital\"; the flags are case, end, roman and firm"},
    {"abbreviations", "1.\tcase\n", 1, "the flag case needs a key that begins with a letter"},
    {"abbreviations", "\tend\n", 1, "a TAB before the key"},
    {"abbreviations", "etc.\nExcmosxy.\n", 2, "key length 9"},
    {"abbreviations", "etc.\n.\n", 2, "key length 1"},
    {"abbreviations", "Sr\n", 1, "does not end in '.' or ':'"},
    {"abbreviations", "etc.\n\np. ej.\n", 3, "holds a space"},
    {"abbreviations", "\xC2\xBFSr.\n", 1, "begins with a byte the scanner skips"},
    {"abbreviations", "S*.\n", 1, "outside the abbreviation alphabet"},
    {"abbreviations", "S\x01.\n", 1, "holds byte 0x01"},
    {"abbreviations", "S\xC3\xBF.\n", 1, "holds byte 0xFF"},
    {"abbreviations", "S\xE2\x9C\x93.\n", 1, "U+2713 has no Windows-1252 code"},
    {"abbreviations", "S\xC3.\n", 1, "not valid UTF-8"},
    {"abbreviations", threeByteKeys(129), 129, "128 keys per length"},
    {"names", "a\ta\nb\tuve doble\n", 2, "holds a space (0x20)"},
    {"names", "A\ta\n", 1, "never looked up"},
    {"names", "a\ta\nb\tbe\n\xC3\xA1\tx\na\tb\n", 4, "already named on line 1"},
    {"names", "a\t" + std::string(43, 'x') + "\n", 1, "name length 43 in Windows-1252; at most 42"},
    {"names", "a\tx\x05y\n", 1, "control byte 0x05"},
    {"names", "a\n", 1, "expected a character, a TAB and its name"},
    {"names", "ab\tx\n", 1, "not one character"},
    {"names", "a\t\n", 1, "expected a character, a TAB"},
    {"names", "U+0081\tx\n", 1, "U+0081 has no Windows-1252 code"},
    {"names", "U+0000\tx\nU+0001\tx\nU+0002\tx\nU+0003\tx\nU+0004\tx\n"
              "U+0005\tx\nU+0006\tx\nU+0007\tx\nU+0008\tx\nU+0009\tx\n", 10, "10th group"},
};

class LexiconBuilder : public testing::TestWithParam<int> {};

TEST_P(LexiconBuilder, RefusesABadListNamingTheLine) {
    const BadList &bad = kBadLists[GetParam()];
    const BuilderRun run = runBuilder(bad.kind, bad.list, "bad" + std::to_string(GetParam()));
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find(".txt:" + std::to_string(bad.line) + ": "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(bad.reason), std::string::npos) << run.errors;
    EXPECT_TRUE(run.output.empty()) << "wrote tables for a bad list";
}

INSTANTIATE_TEST_SUITE_P(BadLists, LexiconBuilder,
                         testing::Range(0, int(sizeof kBadLists / sizeof kBadLists[0])), caseName);

TEST(LexiconBuilderLimits, AcceptsExactly128KeysOfOneLength) {
    const BuilderRun run = runBuilder("abbreviations", threeByteKeys(128), "full_length");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find("// Summary: 128 keys; keys per length 1..8: 0 0 128 0 0 0 0 0;"), std::string::npos);
}

TEST(LexiconBuilderLimits, RefusesNamesWhoseOffsetsOutgrow11Bits) {
    const BuilderRun run = runBuilder("names", longNames(), "long_names");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("name offsets are 11-bit, below 2048"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(".txt:"), std::string::npos) << run.errors;
}

TEST(LexiconBuilderOutput, WritesBannerSummaryAndTablesForAGoodList) {
    const BuilderRun run = runBuilder("names", "# letters\na\ta\n#\talmohadilla\n\xC3\xB1\te\xC3\xB1" "e\nU+0020\tespacio\n",
                               "good_names");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output.find("// GENERATED by lexicon_builder from "), 0u);
    EXPECT_NE(run.output.find("DO NOT EDIT."), std::string::npos);
    EXPECT_NE(run.output.find("// Rebuild: lexicon_builder names <source> <this file>"), std::string::npos);
    // a 97, # 35, ñ 241, space 32: three keys of two bytes, one of three.
    EXPECT_NE(run.output.find("// Summary: 4 keys; keys per length 1..3: 0 3 1; entry table 4 bytes;"),
              std::string::npos) << run.output.substr(0, 400);
    EXPECT_NE(run.output.find("    /* Fx */"), std::string::npos) << "byte tables in rows of 16";
}

TEST(LexiconBuilderOutput, CountsAndWritesTheFlagsOfEachKey) {
    const BuilderRun run = runBuilder("abbreviations",
                                      "etc.\tend\nA.\tcase\npp.\tcase\nEE.UU.\tcase end\nSr.\tfirm\ns.\tcase  roman\n", "flags");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find("flags: 2 capital only, 2 small only, 2 ending sentences, 1 before Roman numerals, 1 after names."),
              std::string::npos)
        << run.output.substr(0, 400);
    // In entry order: A. and s. (length 2), pp. and Sr. (length 3, groups p and s), etc.,
    // EE.UU.; the low half for a capital first letter, the high half for others, 1 a miss.
    EXPECT_NE(run.output.find("const uint8_t kFlags[6] = {\n    16, 129, 1, 34, 68, 20,\n};"), std::string::npos)
        << run.output.substr(run.output.find("kFlags"), 200);
}

TEST(LexiconBuilderOutput, JoinsAKeyListedInBothCasesIntoOneEntry) {
    const BuilderRun run = runBuilder("abbreviations", "S.\tcase\ns.\tcase roman\n", "both_cases");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find("// Summary: 1 keys;"), std::string::npos) << run.output.substr(0, 400);
    EXPECT_NE(run.output.find("const uint8_t kFlags[1] = {\n    128,\n};"), std::string::npos)
        << run.output.substr(run.output.find("kFlags"), 200);
}

TEST(LexiconBuilderOutput, RefusesBadUsage) {
    EXPECT_EQ(WEXITSTATUS(std::system("'" VELMORA_LEXICON_BUILDER "' 2>/dev/null")), 2);
    EXPECT_EQ(WEXITSTATUS(std::system("'" VELMORA_LEXICON_BUILDER "' words a b 2>/dev/null")), 2);
    EXPECT_EQ(WEXITSTATUS(std::system("'" VELMORA_LEXICON_BUILDER "' names /nonexistent/list.txt "
                                      VELMORA_BUILDER_SCRATCH "/x.cpp 2>/dev/null")), 2);
}

}  // namespace
