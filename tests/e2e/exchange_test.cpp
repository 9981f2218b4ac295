// SPDX-License-Identifier: MIT
// The message exchange as a host sees it: buffers, results and the end of a text.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace {

class Exchange : public testing::Test {
protected:
    void SetUp() override { handle = host.open(); }
    void TearDown() override {
        EXPECT_EQ(stdClose(handle), VM_OK);
        EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
        EXPECT_TRUE(host.faults().empty()) << host.faults().front();
    }
    int32_t get(MessageBlock &block, TagNode *&tags) {
        tags = nullptr;
        int32_t result = stdGetMessage(handle, &block, &tags);
        host.freeTags(tags);
        return result;
    }
    static MessageBlock emptyBlock() {
        MessageBlock block{};
        block.slots = 2;
        return block;
    }
    void releaseBuffers(MessageBlock &block) {
        for (auto &slot : block.slot)
            if (slot.buffer) host.releaseHostBlock(slot.buffer), slot.buffer = nullptr;
    }
    FakeHost host;
    int32_t handle = 0;
};

TEST_F(Exchange, SuppliedBuffersStayWithTheHostOnlyWhenAChunkCame) {
    host.feed("Hola mundo, esto es una frase de prueba con cuarenta");
    host.pauseInput();
    MessageBlock block = emptyBlock();
    TagNode *tags;
    EXPECT_EQ(get(block, tags), VM_NO_TEXT_YET);
    EXPECT_EQ(block.attached, 0);
    EXPECT_EQ(block.slot[0].buffer, nullptr);
    EXPECT_EQ(block.slot[1].buffer, nullptr);
    EXPECT_EQ(host.liveBlocks(VM_KIND_MESSAGE_BUFFER), 0u);

    EXPECT_EQ(get(block, tags), VM_OK);
    EXPECT_EQ(block.attached, 2);
    ASSERT_NE(block.slot[0].buffer, nullptr);
    EXPECT_EQ(block.slot[0].size, 52);
    EXPECT_EQ(block.slot[1].size, 52);
    EXPECT_EQ(std::string(static_cast<char *>(block.slot[0].buffer)),
              "Hola mundo, esto es una frase de prueba con cuarenta");
    releaseBuffers(block);
}

TEST_F(Exchange, BadBlocksAreRefused) {
    MessageBlock block = emptyBlock();
    block.slots = 1;
    TagNode *tags = reinterpret_cast<TagNode *>(&block);
    EXPECT_EQ(stdGetMessage(handle, &block, &tags), VM_INVALID);
    EXPECT_EQ(tags, nullptr);

    char small[1000];
    block = emptyBlock();
    block.slot[0] = MessageSlot{1000, small};
    EXPECT_EQ(get(block, tags), VM_BUFFER_FAILED);
    EXPECT_EQ(stdGetMessage(handle, nullptr, &tags), VM_INVALID);
    block = emptyBlock();
    EXPECT_EQ(stdGetMessage(handle, &block, nullptr), VM_INVALID);
}

TEST_F(Exchange, HostBuffersAreUsedAsTheyAre) {
    host.feed("Uno.");
    std::vector<char> text(1280, 'x'), attributes(1280, 'x');
    MessageBlock block = emptyBlock();
    block.slot[0] = MessageSlot{1280, text.data()};
    block.slot[1] = MessageSlot{1300, attributes.data()};
    TagNode *tags;
    EXPECT_EQ(get(block, tags), VM_OK);
    EXPECT_EQ(block.attached, 0);
    EXPECT_EQ(block.slot[0].buffer, text.data());
    EXPECT_EQ(std::string(text.data()), "Uno.");
    EXPECT_EQ(attributes[0], 1);   // the summary tag
    for (int i = 1; i < 1280; ++i) ASSERT_EQ(attributes[size_t(i)], 0) << i;
}

TEST_F(Exchange, ATextEndsWithEndOfTextAndTheNextCallStartsAnew) {
    host.feed("Uno. Dos.");
    auto first = collectMessages(host, handle);
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first.back().result, VM_END_OF_TEXT);
    host.feed("Tres.");
    auto second = collectMessages(host, handle);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.front().text, "Tres.");
    EXPECT_EQ(second.back().result, VM_END_OF_TEXT);
}

TEST_F(Exchange, ResetDiscardsWhatIsPendingAndGoesOnWithNewInput) {
    host.feed("Uno. Dos. ");
    MessageBlock block = emptyBlock();
    TagNode *tags;
    ASSERT_EQ(get(block, tags), VM_OK);
    EXPECT_EQ(std::string(static_cast<char *>(block.slot[0].buffer)), "Uno.");
    releaseBuffers(block);
    const char *reset[] = {"reset"};
    EXPECT_EQ(stdCommand(handle, 1, reset, 0, nullptr), VM_OK);
    host.feed("Tres.");   // "Dos." was buffered by the scanner and is gone
    auto rest = collectMessages(host, handle);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.front().text, "Tres.");
    EXPECT_EQ(rest.back().result, VM_END_OF_TEXT);
}

TEST_F(Exchange, WithoutAnInputCallbackEveryTextIsEmpty) {
    stdClose(handle);
    host.setCallback(VM_SLOT_INPUT, nullptr);
    handle = host.open();
    auto messages = collectMessages(host, handle);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].result, VM_END_OF_TEXT);
}

TEST_F(Exchange, AFailedAllocationAtTheStartOfATextLosesNoText) {
    host.feed("Hola mundo. Adi\xF3s amigo.\n");
    host.failAllocation(1);   // the scanner's output text, made when the text starts
    auto messages = collectMessages(host, handle);
    std::string text;
    for (auto &m : messages) text += m.text;
    EXPECT_EQ(text, "Hola mundo.Adi\xA2s amigo.");
}

TEST_F(Exchange, ChunksWithoutScannedTextCountTheirTagsAndEndWithANul) {
    // The name code at the very end leaves its marker without text: the last chunk says
    // the name, and its attribute bytes count its tags like any other chunk's.
    host.feed("Fin.\n\x1B%voz_2");
    std::vector<char> text(1280, 'x'), attributes(1280, 'x');
    std::string said;
    for (int call = 0; call < 10; ++call) {
        MessageBlock block = emptyBlock();
        block.slot[0] = MessageSlot{1280, text.data()};
        block.slot[1] = MessageSlot{1280, attributes.data()};
        TagNode *tags = nullptr;
        int32_t result = stdGetMessage(handle, &block, &tags);
        if (result == VM_END_OF_TEXT) break;
        ASSERT_EQ(result, VM_OK);
        int32_t length = block.slot[0].size;
        EXPECT_EQ(text[size_t(length)], 0);
        said += std::string(text.data(), size_t(length)) + "|";
        std::vector<int> counted(1280, 0);
        for (TagNode *tag = tags; tag; tag = tag->next) counted[size_t(tag->outStart - tags->outStart)]++;
        for (size_t i = 0; i < 1280; ++i) ASSERT_EQ(int(attributes[i]), counted[i]) << i;
        host.freeTags(tags);
    }
    EXPECT_EQ(said, "Fin.|voz_2|");
}

// Every -5 leaves the host's tag pointer null, whatever it held, also after a last chunk
// that carried tags but no text of its own.
TEST_F(Exchange, EveryEndOfTextLeavesTheTagPointerNull) {
    for (const char *text : {"Fin.", "Fin. \x1BN42", "Fin.\n\x1B%voz", "\x1BM2"}) {
        SCOPED_TRACE(escapeBytes(text));
        host.feed(text);
        TagNode sentinel{};
        int32_t result = VM_OK;
        for (int call = 0; call < 10 && result != VM_END_OF_TEXT; ++call) {
            MessageBlock block = emptyBlock();
            TagNode *tags = &sentinel;
            result = stdGetMessage(handle, &block, &tags);
            if (result == VM_END_OF_TEXT) EXPECT_EQ(tags, nullptr) << "call " << call;
            else host.freeTags(tags);
            releaseBuffers(block);
        }
        EXPECT_EQ(result, VM_END_OF_TEXT);
    }
}

TEST_F(Exchange, ARunOfCodesWithoutTextNeedsBoundedMemory) {
    // 20,000 rate codes in a row would be 20,000 markers in one block; the open block is
    // handed over every so many codes instead, and every code still reaches the host.
    std::string codes;
    for (int i = 0; i < 20000; ++i) codes += "\x1BR5";
    host.feed(codes + "fin.");
    host.resetPeak();
    auto messages = collectMessages(host, handle);
    int rates = 0;
    std::string text;
    for (auto &m : messages) {
        text += m.text;
        for (auto &tag : m.tags) rates += tag.type == VM_TAG_PROSODY && tag.value == 0x00350004;
    }
    EXPECT_EQ(rates, 20000);
    EXPECT_EQ(text.substr(text.size() - 4), "fin.");
    EXPECT_LT(host.peakBytes(), 256u * 1024u);
}

TEST_F(Exchange, MoreThan255TagsOnOneCharacterStayOnIt) {
    // The attribute byte of "a" saturates at 255 with its 300 rate tags; all of them still
    // sit on "a" after the euro sign's expansion, and the tag of "b" on "b".
    std::string codes;
    for (int i = 0; i < 300; ++i) codes += "\x1BR5";
    host.feed("\x80" + codes + "a\x1BR7" "b.");
    auto messages = collectMessages(host, handle);
    ASSERT_FALSE(messages.empty());
    const Message &first = messages.front();
    ASSERT_EQ(first.text.substr(0, 5), "EURab");
    EXPECT_EQ(first.attributes[3], 0xFF);
    std::map<int32_t, int> rateAt, otherAt;
    for (const TagNode &tag : first.tags) {
        int32_t at = tag.outStart - first.tags.front().outStart;
        if (tag.type == VM_TAG_PROSODY && tag.value == 0x00350004) rateAt[at]++;
        if (tag.type == VM_TAG_PROSODY && tag.value == 0x00370004) otherAt[at]++;
    }
    EXPECT_EQ(rateAt, (std::map<int32_t, int>{{3, 300}}));
    EXPECT_EQ(otherAt, (std::map<int32_t, int>{{4, 1}}));
}

TEST_F(Exchange, ARunOfCodesAfterASentenceMarkNeedsBoundedMemory) {
    // Right after a full stop the scanner has not decided yet whether the sentence ends,
    // so the codes' markers wait; a long run of them ends the sentence at the mark instead
    // of waiting without bound. Also after a blank, and in the alternate mode.
    for (const char *before : {"Fin.", "Fin. ", "\x1B/Fin.", "\x1B/Fin. "}) {
        std::string codes;
        for (int i = 0; i < 20000; ++i) codes += "\x1BR5";
        host.feed(before + codes + " fin.");
        host.resetPeak();
        auto messages = collectMessages(host, handle);
        int rates = 0;
        std::string text;
        for (auto &m : messages) {
            text += m.text + "|";
            for (auto &tag : m.tags) rates += tag.type == VM_TAG_PROSODY && tag.value == 0x00350004;
        }
        EXPECT_EQ(rates, 20000) << before;
        EXPECT_LT(host.peakBytes(), 256u * 1024u) << before;
        // The first chunk is the sentence up to its mark; no text is lost.
        EXPECT_NE(text.substr(0, text.find('|')).find("Fin."), std::string::npos) << escapeBytes(text);
        EXPECT_NE(text.find("fin."), std::string::npos) << escapeBytes(text);
    }
}

TEST_F(Exchange, AFramedReplyToAPronunciationTagSwitchesTheModeOfNoText) {
    // The tag's reply is not used, so its frame encloses no text: the two switches of the
    // alternate mode stand together where the tag stood, and the words after it are read
    // as they are, not switched in the middle.
    host.lookupAnswer("Prn=casa", "\x10.uno..");
    host.feed("a\x1B\\Prn=casa\\ bueno malo.");
    auto messages = collectMessages(host, handle);
    ASSERT_FALSE(messages.empty());
    const std::string mode = "\x20\x11\x2F\x20";
    EXPECT_EQ(escapeBytes(messages.front().text), escapeBytes("a" + mode + mode + " bueno malo."));
}

TEST_F(Exchange, TheRestOfATagAfterItsNameCodeBelongsToTheNextChunk) {
    // The name code ends its block inside the tag; the bookmark that follows it in the same
    // tag starts the next chunk, so its tag lies inside that chunk, input and output.
    host.feed("\x1B\\Pp=voz Mrk=7\\ Hola.");
    auto messages = collectMessages(host, handle);
    bool bookmarkSeen = false;
    for (auto &m : messages) {
        if (m.tags.empty()) continue;
        const TagNode &summary = m.tags.front();
        for (auto &tag : m.tags) {
            if (tag.type != VM_TAG_BOOKMARK) continue;
            bookmarkSeen = true;
            EXPECT_GE(tag.outStart, summary.outStart);
            // The rest of the tag, " Mrk=7" and its backslash, is bytes 8 to 14.
            EXPECT_EQ(tag.inStart, 8u);
            EXPECT_EQ(tag.inStart + uint32_t(tag.inLength), 15u);
        }
    }
    EXPECT_TRUE(bookmarkSeen);
}

TEST_F(Exchange, ABlockThatIsCompleteGoesOutWithoutWaitingForMoreText) {
    // The scanner decides a token as soon as no longer match is possible: after a flush
    // code the host gets its chunk at once, though its input has nothing more for now.
    host.feed("Hola\x1B" "E");
    host.setPauseWhenDrained(true);
    MessageBlock block = emptyBlock();
    TagNode *tags;
    ASSERT_EQ(get(block, tags), VM_OK);
    EXPECT_EQ(std::string(static_cast<char *>(block.slot[0].buffer)), "Hola");
    releaseBuffers(block);
}

TEST_F(Exchange, AnEmptySentenceInTheMiddleDoesNotEndTheText) {
    // A word of 300 bytes is dropped, so the sentence it ends is empty.
    host.feed(std::string(300, 'a') + ";\n5 y seis.");
    auto messages = collectMessages(host, handle);
    std::string text;
    for (auto &m : messages) text += m.text;
    EXPECT_EQ(text, "5 y seis.");
    EXPECT_EQ(messages.back().result, VM_END_OF_TEXT);
}

}  // namespace
