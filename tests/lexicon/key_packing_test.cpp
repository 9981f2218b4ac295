// SPDX-License-Identifier: MIT
// The key handling shared by both lexicons: packing codes into the entry bit stream and
// the printable-byte test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lexicon/lexicon_tables.h"

namespace {

struct Packing {
    int bitsPerCode;
    std::vector<uint8_t> codes;   // keyCodes[1..]
    std::vector<uint8_t> packed;  // including the trailing zero byte
};

class PackCodes : public testing::TestWithParam<Packing> {};

TEST_P(PackCodes, WritesCodesMostSignificantBitFirstThenOneZeroByte) {
    const Packing &p = GetParam();
    LexiconWorkArea work;
    std::memset(&work, 0xA5, sizeof work);   // no reliance on a cleared record
    for (size_t i = 0; i < p.codes.size(); ++i) work.keyCodes[i + 1] = p.codes[i];
    packCodes(work, p.bitsPerCode, int(p.codes.size()));
    for (size_t i = 0; i < p.packed.size(); ++i) EXPECT_EQ(work.packedKey[i], p.packed[i]) << "byte " << i;
    EXPECT_EQ(work.packedKey[p.packed.size()], 0xA5) << "wrote past the zero byte";
}

INSTANTIATE_TEST_SUITE_P(Widths, PackCodes, testing::Values(
    Packing{6, {}, {0x00}},
    Packing{6, {0x01}, {0x04, 0x00}},                          // 000001|00
    Packing{6, {0x3F, 0x01}, {0xFC, 0x10, 0x00}},              // 111111|000001|0000
    Packing{6, {1, 2, 3}, {0x04, 0x20, 0xC0, 0x00}},           // three codes take three bytes
    Packing{6, {1, 2, 3, 4}, {0x04, 0x20, 0xC4, 0x00}},        // and so do four
    Packing{6, {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},     // seven: 42 bits in six bytes
            {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC0, 0x00}},
    Packing{4, {0x03}, {0x30, 0x00}},
    Packing{4, {0x02, 0x0B}, {0x2B, 0x00}}));

TEST(PackCodesLimits, WritesNothingForCountsOrWidthsOutsideTheWorkArea) {
    struct Call { int bits, count; };
    for (Call call : {Call{6, 100}, Call{6, -1}, Call{0, 3}, Call{9, 3}, Call{8, 16}}) {
        LexiconWorkArea work;
        std::memset(&work, 0xA5, sizeof work);
        packCodes(work, call.bits, call.count);
        for (uint8_t byte : work.packedKey) ASSERT_EQ(byte, 0xA5) << call.bits << " bits, " << call.count;
    }
}

struct Printable { int from, to; bool printable; };

class KeyIsPrintable : public testing::TestWithParam<Printable> {};

// Positions:       0    1    2    3     4     5     6     7
char kText[] = {'S', 'r', '.', ' ', '\xFF', '!', '\xFE', '\x1F', 0};

TEST_P(KeyIsPrintable, AcceptsOnlyBytes33To254) {
    LexiconWorkArea work{};
    work.text = kText;
    EXPECT_EQ(keyIsPrintable(work, GetParam().from, GetParam().to), GetParam().printable);
}

INSTANTIATE_TEST_SUITE_P(Ranges, KeyIsPrintable, testing::Values(
    Printable{0, 2, true},
    Printable{0, 3, false},     // a space, 32
    Printable{4, 4, false},     // 0xFF
    Printable{5, 6, true},      // 33 and 254, the bounds
    Printable{7, 7, false},     // a control byte
    Printable{3, 2, true},      // empty: from after to
    Printable{-1, 1, false}));  // a position before the text is no key byte

}  // namespace
