// SPDX-License-Identifier: MIT
// What every message must be, in the texts where it once was not: a VM_OK always comes
// with its summary first, also for a chunk without text; a run of sequences in a block
// without text arrives whole; and memory the host refuses is never lost in silence.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace {

std::string repeated(const std::string &piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

struct Outcome {
    std::vector<Message> messages;
    std::string texts;   // the VM_OK chunks' texts, one after the other
    size_t tagsOfType(int32_t type) const {
        size_t n = 0;
        for (const Message &m : messages)
            for (const TagNode &t : m.tags) n += t.type == type;
        return n;
    }
};

Outcome runText(const std::string &text, const std::vector<std::pair<std::string, std::string>> &lookups = {},
            uint32_t mask = VM_DEFAULT_TAG_MASK) {
    FakeHost host;
    for (const auto &entry : lookups) host.lookupAnswer(entry.first, entry.second);
    int32_t handle = host.open();
    std::string value = std::to_string(mask);
    const char *command[] = {"Ms", value.c_str()};
    EXPECT_EQ(stdCommand(handle, 2, command, 0, nullptr), VM_OK);
    host.feed(text);
    Outcome run{collectMessages(host, handle), {}};
    EXPECT_EQ(stdClose(handle), VM_OK);
    EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
    for (const Message &m : run.messages)
        if (m.result == VM_OK) run.texts += m.text;
    return run;
}

// ---- The summary is always first ------------------------------------------------------

struct SummaryCase {
    const char *name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> lookups;
    uint32_t mask;
    int32_t tagType;   // a tag that must arrive, in a message headed by a summary
    size_t tags;       // how many of them
};

class SummaryFirst : public testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryFirst, EveryVmOkStartsWithASummary) {
    const SummaryCase &c = GetParam();
    Outcome run = runText(c.text, c.lookups, c.mask);
    EXPECT_EQ(firstMalformed(run.messages), "") << renderMessages(run.messages);
    EXPECT_EQ(run.tagsOfType(c.tagType), c.tags);
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages.back().result, VM_END_OF_TEXT);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SummaryFirst, testing::Values(
    // More codes than one block holds before the first word: the first block has no text.
    SummaryCase{"ManyCodesBeforeTheFirstWord", repeated("\x1BR5", 1100) + "Hola.", {}, VM_DEFAULT_TAG_MASK,
                VM_TAG_PROSODY, 1100},
    // Alternate mode, a terminator, a P code, then a name code: the mode switch closes
    // around no text, and that piece alone gives the host nothing, so it makes no message.
    SummaryCase{"AlternateModeThenAPCodeAndAName", "Hola \x1B/x!\x1BP3\x1B%b", {}, VM_DEFAULT_TAG_MASK,
                VM_TAG_SUMMARY, 3},
    // The look-up replaces the whole second sentence by nothing: its word run goes out in
    // an empty text chunk.
    SummaryCase{"AWordLookedUpToNothing", "Hola. Linux", {{"linux", ""}}, 0xFFFF, VM_TAG_WORD_RUN, 2},
    SummaryCase{"ABookmarkAfterTheLastSentence", "Hola. \x1BN7", {}, VM_DEFAULT_TAG_MASK, VM_TAG_BOOKMARK, 1},
    // A read-mode code alone gives the host nothing: no message, only the end.
    SummaryCase{"AReadModeCodeAlone", "\x1BM1", {}, VM_DEFAULT_TAG_MASK, VM_TAG_SUMMARY, 0}),
    [](const testing::TestParamInfo<SummaryCase> &info) { return std::string(info.param.name); });

// ---- A run of sequences in a block without text ---------------------------------------

struct RunCase {
    const char *name;
    std::string code;       // one code of the run
    int times;
    std::string sequence;   // what each becomes in the chunk text
};

class SequenceRuns : public testing::TestWithParam<RunCase> {};

// More sequences than one buffer holds go out over as many chunks as they need, whether
// a word follows them or a sentence that is only a dropped word (over 256 bytes).
TEST_P(SequenceRuns, GoOutWholeWithOrWithoutText) {
    const RunCase &c = GetParam();
    const std::string run = repeated(c.code, c.times);
    for (const std::string &after : {std::string("palabra. Fin."), std::string(300, 'x') + ". Fin."}) {
        SCOPED_TRACE(after.substr(0, 10));
        Outcome got = runText(run + after);
        EXPECT_EQ(count(got.texts, c.sequence), size_t(c.times));
        EXPECT_EQ(firstMalformed(got.messages), "");
        for (const Message &m : got.messages) EXPECT_LT(m.text.size(), size_t(VM_MESSAGE_BUFFER_SIZE));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SequenceRuns, testing::Values(
    RunCase{"Quotes", "\x1B\"", 330, "\x11\""},
    RunCase{"PartsOfSpeech", "\x1B@A", 300, "\x11@A"},
    RunCase{"PValues", "\x1BP4", 300, "\x11P4"}),
    [](const testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

// ---- Refused memory is reported -------------------------------------------------------

const std::string kTagged = "Uno \x1BR5 dos \x1BN7 tres \x1B\\Pau=90\\ cuatro. Fin.";

// A tag refused after the summary: the chunk goes out headed by its summary, with the
// tags before the refused one, and the next call says that something was lost.
TEST(RefusedMemory, ATagRefusedAfterTheSummaryIsReportedByTheNextCall) {
    FakeHost host;
    int32_t handle = host.open();
    host.feed(kTagged);
    host.failTagAllocation(3);   // the summary, the rate, then the bookmark
    std::vector<Message> messages = collectMessages(host, handle);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].result, VM_OK);
    ASSERT_EQ(messages[0].tags.size(), 2u);
    EXPECT_EQ(messages[0].tags[0].type, VM_TAG_SUMMARY);
    EXPECT_EQ(messages[0].tags[1].type, VM_TAG_PROSODY);
    EXPECT_EQ(messages[1].result, VM_INVALID);
    EXPECT_EQ(stdClose(handle), VM_OK);
    EXPECT_EQ(host.liveTags(), 0u);
    EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
}

// The summary refused: no tag goes out without it; the call fails at once, and the text
// goes on with the input that follows.
TEST(RefusedMemory, ARefusedSummaryFailsTheCall) {
    FakeHost host;
    int32_t handle = host.open();
    host.feed(kTagged);
    host.pauseInput();
    host.feed(" Otra.");
    host.failTagAllocation(1);
    std::vector<Message> messages = collectMessages(host, handle);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].result, VM_INVALID);
    EXPECT_TRUE(messages[0].tags.empty());
    EXPECT_EQ(host.liveTags(), 0u);
    messages = collectMessages(host, handle);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].result, VM_OK);
    EXPECT_EQ(messages[0].text, " Otra.");
    EXPECT_EQ(stdClose(handle), VM_OK);
    EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
}

// A marker or a piece of text the scanner could not store: the chunk it belonged to is
// never delivered as if whole.
TEST(RefusedMemory, WhatTheScannerCouldNotStoreIsReported) {
    FakeHost probe;
    int32_t handle = probe.open();
    probe.feed(kTagged);
    std::string clean = renderMessages(collectMessages(probe, handle));
    EXPECT_EQ(stdClose(handle), VM_OK);
    int total = probe.allocations();
    int reported = 0;
    for (int nth = 1; nth <= total; ++nth) {
        SCOPED_TRACE(nth);
        FakeHost host;
        handle = host.open();
        host.feed(kTagged);
        host.failAllocation(nth);
        std::vector<Message> messages = collectMessages(host, handle);
        EXPECT_EQ(firstMalformed(messages), "");
        bool failed = false;   // -8 for a message buffer, -3 for anything else
        for (const Message &m : messages) failed = failed || m.result == VM_INVALID || m.result == VM_BUFFER_FAILED;
        reported += failed;
        if (!failed) {
            EXPECT_EQ(renderMessages(messages), clean);
        }
        EXPECT_EQ(stdClose(handle), VM_OK);
        EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
    }
    EXPECT_GT(reported, 0);
}

}  // namespace
