// Properties over generated texts (words, sentence marks, abbreviations, commas, blank
// lines, CR LF, every code and tag, regions, read modes, pauses in the input, look-up
// replies of other lengths), with the tag mask 65535 in every read mode:
//   - every code gives exactly one host tag of its kind, whose input span starts at its ESC,
//     and no tag of those kinds comes from anywhere else;
//   - the letters and digits of the text outside codes and dropped words arrive in the text
//     chunks exactly once and in order, and every quote, part-of-speech and P-value code's
//     sequence arrives once;
//   - no two chunks' input spans overlap, and none leaves the text;
//   - every chunk fits the host's buffer.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "support/text_generator.h"

namespace {

constexpr int kSeeds = 150;
constexpr size_t kTextLength = 600;

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

bool isCodeTag(const TagNode &t) {
    if (t.type == VM_TAG_SUMMARY) return (t.value & 0xFF) != 1;
    return t.type == VM_TAG_BOOKMARK || t.type == VM_TAG_PROSODY || t.type == VM_TAG_PAUSE || t.type == VM_TAG_WAIT;
}

bool gives(const TagNode &t, const GeneratedCode &c) {
    if (t.type != c.tagType || uint32_t(t.inStart) != c.at) return false;
    return t.type != VM_TAG_SUMMARY || (t.value & 0xFF) == c.kind;
}

std::vector<Message> run(const GeneratedText &g, const char *mode) {
    FakeHost host;
    for (const auto &entry : generatedLookups()) host.lookupAnswer(entry.first, entry.second);
    int32_t handle = host.open();
    const char *readMode[] = {"set", "readmode", mode};
    const char *mask[] = {"Ms", "65535"};
    EXPECT_EQ(stdCommand(handle, 3, readMode, 0, nullptr), VM_OK);
    EXPECT_EQ(stdCommand(handle, 2, mask, 0, nullptr), VM_OK);
    std::vector<size_t> pauses = g.pauses;
    std::sort(pauses.begin(), pauses.end());
    size_t from = 0;
    for (size_t at : pauses) {
        host.feed(g.bytes.substr(from, at - from));
        host.pauseInput();
        from = at;
    }
    host.feed(g.bytes.substr(from));
    std::vector<Message> messages = collectMessages(host, handle);
    EXPECT_EQ(stdClose(handle), VM_OK);
    EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
    return messages;
}

void check(const GeneratedText &g, const std::vector<Message> &messages) {
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().result, VM_END_OF_TEXT);
    std::string text;   // the text chunks' texts, one after the other
    struct Span {
        uint64_t start, end;
    };
    std::vector<Span> spans;
    size_t codeTags = 0;
    for (const Message &m : messages) {
        if (m.result == VM_END_OF_TEXT) continue;
        ASSERT_EQ(m.result, VM_OK);
        EXPECT_LT(m.text.size(), size_t(VM_MESSAGE_BUFFER_SIZE));
        for (const TagNode &t : m.tags) {
            codeTags += isCodeTag(t);
            EXPECT_LE(uint64_t(t.inStart) + uint32_t(t.inLength), g.bytes.size()) << "a tag of type " << t.type;
        }
        if (m.tags.empty() || m.tags.front().type != VM_TAG_SUMMARY) continue;
        const TagNode &summary = m.tags.front();
        if ((summary.value & 0xFF) == 1) text += m.text;
        if (summary.inLength > 0)
            spans.push_back(Span{uint64_t(summary.inStart), uint64_t(summary.inStart) + uint32_t(summary.inLength)});
    }

    for (const GeneratedCode &c : g.codes) {
        size_t found = 0;
        for (const Message &m : messages)
            for (const TagNode &t : m.tags) found += gives(t, c);
        EXPECT_EQ(found, 1u) << "the code at " << c.at << " (" << escapeBytes(g.bytes.substr(c.at, 12)) << "), tag type "
                             << c.tagType << " kind " << c.kind;
    }
    EXPECT_EQ(codeTags, g.codes.size());

    if (g.lettersKnown) {
        EXPECT_EQ(lettersOf(text), g.letters);
    }
    EXPECT_EQ(count(text, "\x11\""), size_t(g.quotes));
    EXPECT_EQ(count(text, "\x11@"), size_t(g.partsOfSpeech));
    EXPECT_EQ(count(text, "\x11P"), size_t(g.pValues));

    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    for (size_t i = 1; i < spans.size(); ++i)
        EXPECT_GE(spans[i].start, spans[i - 1].end) << "input spans " << spans[i - 1].start << "-" << spans[i - 1].end
                                                    << " and " << spans[i].start << "-" << spans[i].end << " overlap";
}

TEST(GeneratedTexts, EveryCodeReachesItsTagAndEveryByteItsChunk) {
    for (int seed = 0; seed < kSeeds; ++seed) {
        GeneratedText g = generateText(uint64_t(seed), kTextLength);
        for (const char *mode : {"sentence", "word", "spell", "terminator"}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " in " + mode + ": " + escapeBytes(g.bytes));
            check(g, run(g, mode));
            if (testing::Test::HasFailure()) return;   // one text's failures are enough to read
        }
    }
}

}  // namespace
