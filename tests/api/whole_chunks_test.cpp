// SPDX-License-Identifier: MIT
// Conversion and control sequences make a chunk longer than the chunker cut it. However much
// they add, every chunk reaches the host whole: every character with its expansion and every
// control sequence, each exactly once, and what does not fit goes into the next chunk.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace {

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::string repeat(const std::string &s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

struct Whole {
    const char *name;
    std::string text;
    std::string expected;   // all chunks' texts, one after the other
    size_t chunks;          // how many messages carry text
};

const std::string kQuote = " \x11\" ";
const std::string kSpeech = " \x11@N ";

const Whole kCases[] = {
    // 427 euro signs are 1281 bytes as "EUR"; the chunk ends at the blank, where it fits.
    {"EurosAroundABlank", repeat("\x80", 213) + " " + repeat("\x80", 214), repeat("EUR", 213) + " " + repeat("EUR", 214),
     2},
    // 330 quote sequences are 1320 bytes: those that fit go out alone, the rest with the word.
    {"QuotesBeforeAWord", repeat("\x1B\"", 330) + "palabra.", repeat(kQuote, 330) + "palabra.", 2},
    {"PartsOfSpeechBeforeAWord", repeat("\x1B@N", 300) + "banco.", repeat(kSpeech, 300) + "banco.", 2},
    // Prices after quotes: the quotes fit with some of them, the others follow.
    {"QuotesThenPrices", repeat("\x1B\"", 200) + repeat("a\x80 ", 99) + "a\x80.",
     repeat(kQuote, 200) + repeat("aEUR ", 99) + "aEUR.", 2},
};

class WholeChunks : public testing::TestWithParam<Whole> {};

TEST_P(WholeChunks, CarryEveryExpansionAndSequenceOnce) {
    const Whole &c = GetParam();
    FakeHost host;
    int32_t handle = host.open();
    host.feed(c.text);
    std::string all;
    size_t withText = 0;
    for (const Message &m : collectMessages(host, handle)) {
        if (m.result != VM_OK) continue;
        EXPECT_LT(m.text.size(), size_t(VM_MESSAGE_BUFFER_SIZE));
        all += m.text;
        withText += !m.text.empty();
    }
    EXPECT_EQ(stdClose(handle), VM_OK);
    EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
    EXPECT_EQ(count(all, "EUR"), count(c.expected, "EUR"));
    EXPECT_EQ(count(all, "\x11\""), count(c.expected, "\x11\""));
    EXPECT_EQ(escapeBytes(all), escapeBytes(c.expected));
    EXPECT_EQ(withText, c.chunks);
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeChunks, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Whole> &info) { return std::string(info.param.name); });

}  // namespace
