// SPDX-License-Identifier: MIT
// Beeps, tones, articulations, resets and name codes are chunks of their own. However they
// meet (several waiting after a sentence end, a whole block of them without text, codes
// written after them at the same place), each reaches the host as its own chunk with its
// own summary, in text order, and the codes around them keep their tags.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace {

// One line per message with a summary: the summary's two low bytes, the chunk's text,
// then the other tags by type and value.
std::string render(const std::vector<Message> &messages) {
    std::string out;
    char word[32];
    for (const Message &m : messages) {
        if (m.result != VM_OK) continue;
        for (const TagNode &t : m.tags) {
            if (t.type == VM_TAG_SUMMARY) std::snprintf(word, sizeof word, "%04X", unsigned(t.value) & 0xFFFF);
            else std::snprintf(word, sizeof word, " %d:%d", t.type, t.value);
            out += word;
            if (t.type == VM_TAG_SUMMARY) out += " [" + escapeBytes(m.text) + "]";
        }
        out += "\n";
    }
    return out;
}

struct Fixture {
    const char *name;
    std::string text;
    std::string expected;
};

// Summaries: 0101 text, 0002 name code, 3310 beep 3, 3720 tone 7, 0040 articulation,
// 0080 reset. A pause gives 32:<value>, a bookmark 8:<value>.
const Fixture kFixtures[] = {
    {"BeepThenName", "Uno. \x1B" "B3 \x1B%voz Dos.", "0101 [Uno.]\n3310 []\n0002 [voz]\n0101 [Dos.]\n"},
    {"NameThenReset", "Uno. \x1B%voz \x1B" "F Dos.", "0101 [Uno.]\n0002 [voz]\n0080 []\n0101 [Dos.]\n"},
    {"ArticulationThenName", "Uno. \x1B" "AF \x1B%voz Dos.", "0101 [Uno.]\n0040 [AF]\n0002 [voz]\n0101 [Dos.]\n"},
    {"BeepToneArticulation", "Uno. \x1B" "B3 \x1BT7 \x1B" "AF Dos.",
     "0101 [Uno.]\n3310 []\n3720 []\n0040 [AF]\n0101 [Dos.]\n"},
    {"PauseAfterAName", "el \x1BN42 Madrid 12? \x1B%voz  \x1B\\Pau=90\\ Sr.",
     "0101 [el  Madrid 12?] 8:42\n0002 [voz] 32:90\n0101 [Sr.]\n"},
    {"CodesAtTheEndOfTheText", "Uno. \x1B" "B3 \x1BT7 \x1B" "AF", "0101 [Uno.]\n3310 []\n3720 []\n0040 [AF]\n"},
    // A code's chunk takes the codes written before it; those after the last one go with
    // the text that follows, here the blank the block ends with.
    {"BookmarksBetweenCodes", "Uno. \x1BN1\x1B" "B3\x1BN2\x1BT7\x1BN3",
     "0101 [Uno.]\n3310 [] 8:1\n3720 [] 8:2\n0101 [ ] 8:3\n"},
    // A quote, part-of-speech or P-value code belongs to the text after it, also when a
    // standalone code stands between them, or the block holds no text at all.
    {"PValueBeforeAReset", "Uno. \x1BP8\x1B" "F Dos.", "0101 [Uno.]\n0080 []\n0101 [ \\x11P8 Dos.]\n"},
    {"PValueAloneInABlock", "Uno. \x1B%voz  \x1B\\Rst\\ \r\n\x1BP8  Dos.",
     "0101 [Uno.]\n0002 [voz]\n0080 []\n0101 [ \\x11P8 ]\n0101 [Dos.]\n"},
    {"NameThenBeep", "Uno. \x1B%voz \x1B" "B3 Dos.", "0101 [Uno.]\n0002 [voz]\n3310 []\n0101 [Dos.]\n"},
};

class StandaloneCodes : public testing::TestWithParam<Fixture> {};

TEST_P(StandaloneCodes, EachGetsItsOwnChunkInTextOrder) {
    FakeHost host;
    int32_t handle = host.open();
    host.feed(GetParam().text);
    std::string got = render(collectMessages(host, handle));
    EXPECT_EQ(stdClose(handle), VM_OK);
    EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
    // A trailing empty chunk (the blank after the last code) is not part of the fixture.
    const std::string tail = "0101 [ ]\n";
    if (got.size() >= tail.size() && got.compare(got.size() - tail.size(), tail.size(), tail) == 0)
        got.erase(got.size() - tail.size());
    EXPECT_EQ(got, GetParam().expected) << escapeBytes(GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StandaloneCodes, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture> &info) { return std::string(info.param.name); });

}  // namespace
