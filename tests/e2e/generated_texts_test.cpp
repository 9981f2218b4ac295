// SPDX-License-Identifier: MIT
// Properties over generated texts (words, sentence marks, abbreviations, commas, blank
// lines, CR LF, every code and tag, regions, read modes, pauses in the input, look-up
// replies of other lengths), with the tag mask 65535 in every read mode; the properties
// are listed with checkGeneratedText. The API fuzz target checks the same on texts its
// input chooses.
#include <string>

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "support/text_generator.h"

namespace {

constexpr int kSeeds = 150;
constexpr size_t kTextLength = 600;
constexpr int kRefusalSeeds = 16;
constexpr size_t kRefusalTextLength = 200;

TEST(GeneratedTexts, EveryCodeReachesItsTagAndEveryByteItsChunk) {
    int broken = 0;
    for (int seed = 0; seed < kSeeds && broken < 3; ++seed) {
        GeneratedText g = generateText(uint64_t(seed), kTextLength);
        for (const char *mode : {"sentence", "word", "spell", "terminator"}) {
            std::string problem = checkGeneratedText(g, mode);
            EXPECT_EQ(problem, "") << "seed " << seed << " in " << mode << ": " << escapeBytes(g.bytes);
            broken += !problem.empty();
        }
    }
}

// The host refuses one allocation, or one tag, at every point of a run in turn: each run
// either reports the failure or gives the clean run's messages, and every VM_OK's tags
// start with its summary and lie inside its chunk. Shorter texts than above, each in one
// read mode (in turn), keep the runs few: one per allocation of the text.
TEST(GeneratedTexts, ARefusedAllocationIsReportedOrLosesNothing) {
    const char *const modes[] = {"sentence", "word", "spell", "terminator"};
    int broken = 0;
    for (int seed = 0; seed < kRefusalSeeds && broken < 3; ++seed) {
        GeneratedText g = generateText(uint64_t(1000 + seed), kRefusalTextLength);
        const char *mode = modes[seed % 4];
        for (bool tag : {false, true}) {
            int total = 0;
            std::string problem = checkRefusedAllocation(g, mode, 1, tag, &total);
            for (int nth = 2; problem.empty() && nth <= total + 1; ++nth) problem = checkRefusedAllocation(g, mode, nth, tag);
            EXPECT_EQ(problem, "") << "seed " << 1000 + seed << " in " << mode << ", refusing " << (tag ? "tag" : "allocation")
                                   << ": " << escapeBytes(g.bytes);
            broken += !problem.empty();
        }
    }
}

}  // namespace
