// SPDX-License-Identifier: MIT
// The banner of each generated table file states what the tables hold; a reviewer
// reads it instead of the tables, so it must agree with them.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "lexicon/lexicon_tables.h"
#include "lexicon/source_lists.h"

namespace {

// Recomputes, from the lexicon tables themselves, the figures each generated file's banner claims,
// then looks for them in the banner's text. Each test cuts out the banner, walks the tables for
// key counts, groups and flags, and rebuilds the expected wording around those numbers. Fragments
// are searched for separately, so the banner may break lines between them but not inside one, and
// new wording there has to be repeated here. A missing file or banner yields an empty string,
// which each test rejects first.
std::string summaryOf(const char *file) {
    const std::string text = readWholeFile(std::string(VELMORA_GENERATED_DIR "/") + file);
    const size_t at = text.find("// Summary: ");
    return at == std::string::npos ? "" : text.substr(at, text.find("#include", at) - at);
}

int groupsInUse(const uint8_t *groups) {
    std::set<int> used;
    // Bytes 33 to 254 are the ones keyIsPrintable accepts. Several bytes may share a group, so the
    // set counts group numbers rather than bytes.
    for (int byte = 33; byte <= 254; ++byte)
        if (groups[byte] != kNoGroup) used.insert(groups[byte]);
    return int(used.size());
}

// The group starts in a length record are cumulative, so the slot after the last group, at
// countAt, holds the number of keys of that length. A row with starts 0, 2, 3, 3 and so on has 3
// keys. Each count gets a leading blank, so the result follows the banner's colon directly.
template <class Lexicon>
std::string countsPerLength(const Lexicon &lexicon, int maxLength, int recordBytes, int countAt, int *total) {
    std::string counts;
    *total = 0;
    for (int length = 1; length <= maxLength; ++length) {
        const int count = lexicon.lengthRecords[(length - 1) * recordBytes + countAt];
        counts += " " + std::to_string(count);
        *total += count;
    }
    return counts;
}

TEST(GeneratedSummary, AbbreviationBannerMatchesTheTables) {
    const std::string summary = summaryOf("abbreviation_tables.cpp");
    ASSERT_FALSE(summary.empty());
    int total = 0;
    const std::string counts = countsPerLength(kAbbreviationLexicon, kAbbreviationKeyMax, kAbbreviationRecordBytes,
                                               kAbbreviationRecordStarts + kAbbreviationGroups, &total);
    EXPECT_NE(summary.find("// Summary: " + std::to_string(total) + " keys; keys per length 1..8:" + counts +
                           "; entry table " + std::to_string(kAbbreviationLexicon.entryBytes) + " bytes;"),
              std::string::npos) << summary;
    EXPECT_NE(summary.find(std::to_string(groupsInUse(kAbbreviationLexicon.groups)) + " groups in use"),
              std::string::npos) << summary;
    int capitalOnly = 0, smallOnly = 0, endsSentence = 0, beforeRoman = 0, afterName = 0;
    // The flags hold one byte per key, so the total from the length records bounds this walk.
    for (int entry = 0; entry < total; ++entry) {
        const uint8_t capital = kAbbreviationLexicon.flags[entry] & 0x0F;
        const uint8_t small = uint8_t(kAbbreviationLexicon.flags[entry] >> kAbbreviationFlagsOfSmall);
        // A key that misses in small letters is left with its capital form, so the small half
        // feeds the capital count and the other way round.
        capitalOnly += (small & kAbbreviationMisses) != 0;
        smallOnly += (capital & kAbbreviationMisses) != 0;
        // Both halves are merged first, so a key flagged in each counts once.
        endsSentence += ((capital | small) & kAbbreviationEndsSentence) != 0;
        beforeRoman += ((capital | small) & kAbbreviationBeforeRoman) != 0;
        afterName += ((capital | small) & kAbbreviationAfterName) != 0;
    }
    EXPECT_NE(summary.find("flags: " + std::to_string(capitalOnly) + " capital only, " + std::to_string(smallOnly) +
                           " small only, " + std::to_string(endsSentence) + " ending sentences, " +
                           std::to_string(beforeRoman) + " before Roman numerals, " +
                           std::to_string(afterName) + " after names."),
              std::string::npos) << summary;
}

TEST(GeneratedSummary, CharacterNameBannerMatchesTheTables) {
    const std::string summary = summaryOf("character_name_tables.cpp");
    ASSERT_FALSE(summary.empty());
    int total = 0;
    const std::string counts = countsPerLength(kCharacterNameLexicon, kNameKeyMax, kNameRecordBytes,
                                               kNameRecordStarts + kNameGroups, &total);
    EXPECT_NE(summary.find("// Summary: " + std::to_string(total) + " keys; keys per length 1..3:" + counts +
                           "; entry table " + std::to_string(kCharacterNameLexicon.entryBytes) + " bytes;"),
              std::string::npos) << summary;
    EXPECT_NE(summary.find(std::to_string(groupsInUse(kCharacterNameLexicon.groups)) + " groups in use"),
              std::string::npos) << summary;
    EXPECT_NE(summary.find("symbol stream " + std::to_string(kCharacterNameLexicon.symbolBytes) + " bytes"),
              std::string::npos) << summary;
}

}  // namespace
