// SPDX-License-Identifier: MIT
// The conversion of the UTF-8 sources to the code page of the module's text.
#include <gtest/gtest.h>

#include <string>

#include "lexicon/builder/windows1252.h"

namespace {

struct Conversion {
    const char *utf8;
    bool converts;
    const char *bytes;   // on success
    long bad;            // on failure: the code point, or -1 for malformed UTF-8
};

class Windows1252Conversion : public testing::TestWithParam<Conversion> {};

TEST_P(Windows1252Conversion, MapsCharactersToTheirByteOrNamesTheOneWithout) {
    const Conversion &c = GetParam();
    std::string out;
    long bad = 0;
    ASSERT_EQ(utf8ToWindows1252(c.utf8, out, bad), c.converts) << c.utf8;
    if (c.converts) EXPECT_EQ(out, c.bytes);
    else EXPECT_EQ(bad, c.bad);
}

INSTANTIATE_TEST_SUITE_P(Characters, Windows1252Conversion, testing::Values(
    Conversion{"Sr.", true, "Sr.", 0},
    Conversion{"p\xC3\xA1g.", true, "p\xE1g.", 0},              // á
    Conversion{"\xC3\x91", true, "\xD1", 0},                    // Ñ
    Conversion{"\xC2\xA0", true, "\xA0", 0},                    // no-break space
    Conversion{"\xE2\x82\xAC", true, "\x80", 0},                // €
    Conversion{"\xE2\x80\x9E", true, "\x84", 0},                // „
    Conversion{"\xC5\xB8", true, "\x9F", 0},                    // Ÿ
    Conversion{"\xC5\xBD", true, "\x8E", 0},                    // Ž
    Conversion{"\xC3\xBF", true, "\xFF", 0},                    // ÿ
    Conversion{"\xE2\x9C\x93", false, "", 0x2713},              // ✓ has no byte
    Conversion{"\xC2\x81", false, "", 0x81},                    // a C1 control
    Conversion{"\xC0\xAE", false, "", -1},                      // an overlong '.'
    Conversion{"\xED\xA0\x80", false, "", -1},                  // a surrogate
    Conversion{"\xC3", false, "", -1}));                        // cut short

TEST(Windows1252Conversion, ConvertsEveryDefinedByteBackAndForth) {
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) continue;
        const std::string one(1, char(byte));
        std::string back;
        long bad = 0;
        ASSERT_TRUE(utf8ToWindows1252(windows1252ToUtf8(one), back, bad)) << byte;
        EXPECT_EQ(back, one);
    }
}

}  // namespace
