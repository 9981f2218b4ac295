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

}  // namespace
