// SPDX-License-Identifier: MIT
// Properties that hold for every text: pauses change nothing, and no failed allocation
// crashes, hangs or leaks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace {

const char *const kTexts[] = {
    "Hola. Adios.",
    "El Sr. P\xE9rez vive en la pág. 5.\r\nOtra l\xEDnea.\n\nP\xE1rrafo nuevo: 3 cosas; 4 m\xE1s.",
    "\x1BR5casa\x1B\\Pau=200\\ blanca. \x1BN42Fin.",
    "Texto \x1B/+ literal \x1B/~ y\ttab \x1B/+ normal.",
    "\x1B\\Spell=on\\ab c\x1B\\Spell=off\\ d. \x1BSF3Voz. \x1B" "B5 \x1B" "T12",
    "\xBFQu\xE9? \xA1S\xED! \"Dijo hola.\" Y se fue.\x1B" "E M\xE1s\x1B" "C. y menos",
    "\x1BM3uno\ndos.\n\ntres\x1BM2 cuatro. Cinco",
};

std::vector<Message> run(const std::string &text, bool pauses, const std::vector<const char *> &command = {}) {
    FakeHost host;
    int32_t handle = host.open();
    if (!command.empty()) stdCommand(handle, int32_t(command.size()), command.data(), 0, nullptr);
    host.feed(text);
    if (pauses) {
        host.setReadLimit(1);
        host.setPauseAfterEveryRead(true);
    }
    auto messages = collectMessages(host, handle);
    stdClose(handle);
    EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
    return messages;
}

TEST(PausedInput, PausingAfterEveryByteChangesNothing) {
    for (const char *mode : {"sentence", "word", "spell", "terminator"}) {
        for (const char *text : kTexts) {
            SCOPED_TRACE(std::string(mode) + ": " + escapeBytes(text));
            std::vector<const char *> command = {"set", "readmode", mode};
            EXPECT_EQ(renderMessages(run(text, true, command)), renderMessages(run(text, false, command)));
        }
    }
}

TEST(FailedAllocations, NoFailureCrashesHangsOrLeaks) {
    std::string text;
    for (const char *t : kTexts) text += std::string(t) + "\n";
    FakeHost probe;
    int32_t handle = probe.open();
    probe.feed(text);
    collectMessages(probe, handle);
    stdClose(handle);
    int total = probe.allocations() + 5;
    for (int nth = 1; nth <= total; ++nth) {
        SCOPED_TRACE(nth);
        FakeHost host;
        host.failAllocation(nth);
        handle = host.open();
        if (handle > 0) {
            host.feed(text);
            auto messages = collectMessages(host, handle, 5000);
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(stdClose(handle), VM_OK);
        }
        EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
        EXPECT_TRUE(host.faults().empty()) << host.faults().front();
    }
}

// Every text chunk's summary says which input bytes it stands for. The spans follow each
// other through the text without overlapping or stepping back, and never leave it, also where the
// output outgrows its input: a look-up reply longer than its word, and spelled characters
// whose names hold blanks. (Standalone chunks, such as the name code's, stand inside the
// text too but are not part of the sequence.)
TEST(InputSpans, FollowEachOtherThroughTheText) {
    struct Case {
        const char *name;
        std::string text;
        std::string word, reply;
    };
    const Case cases[] = {
        {"LongReply", "uno palabra dos tres cuatro.", "palabra", std::string(700, 'g')},
        {"LongReplyAtTheEnd", "uno dos palabra.", "palabra.", std::string(1000, 'g')},
        {"SpelledNamesWithBlanks", "\x1B\\Spell=on\\" + std::string(300, '[') + " a;b:c " + std::string(200, ']'), "", ""},
        {"SpelledSemicolons", "\x1B\\Spell=on\\" + std::string(400, ';') + " fin.", "", ""},
    };
    for (const Case &c : cases) {
        for (const char *mode : {"sentence", "word", "spell"}) {
            SCOPED_TRACE(std::string(c.name) + " in " + mode);
            FakeHost host;
            int32_t handle = host.open();
            const char *command[] = {"set", "readmode", mode};
            stdCommand(handle, 3, command, 0, nullptr);
            if (!c.word.empty()) host.lookupAnswer(c.word, c.reply);
            host.feed(c.text);
            auto messages = collectMessages(host, handle);
            EXPECT_EQ(stdClose(handle), VM_OK);
            uint64_t covered = 0;   // the end of the last span
            int chunks = 0;
            for (auto &m : messages) {
                if (m.result != VM_OK || m.tags.empty() || m.text.empty()) continue;
                const TagNode &summary = m.tags.front();
                ASSERT_EQ(summary.type, VM_TAG_SUMMARY);
                uint64_t end = uint64_t(summary.inStart) + summary.inLength;
                EXPECT_GE(summary.inStart, covered) << "chunk " << chunks << ": " << escapeBytes(m.text.substr(0, 40));
                EXPECT_LE(end, c.text.size()) << "chunk " << chunks << ": " << escapeBytes(m.text.substr(0, 40));
                covered = end;
                chunks++;
            }
            EXPECT_GT(chunks, 2);
        }
    }
}

}  // namespace
