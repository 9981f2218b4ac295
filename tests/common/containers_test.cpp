// SPDX-License-Identifier: MIT
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/markers.h"
#include "common/tags.h"
#include "common/text_buffer.h"
#include "support/fake_host.h"

namespace {

// Exercises the text buffer, the marker list and the tag queue on memory supplied by a FakeHost,
// whose callbacks and user data are copied slot by slot into the HostResources that the buffer and
// marker calls take. The host counts live blocks and records faults, and the fixture checks both
// after each test, so a test has to release what it created even where that is not its subject.
// Failure tests arm the host to refuse a coming allocation, then check that the container still
// holds what it held before.
HostResources resourcesOf(const FakeHost &host) {
    HostResources res{};
    for (int i = 0; i < VM_RESOURCE_SLOTS; ++i) {
        res.callbacks[i] = host.callbacks()[i];
        res.userData[i] = host.userData()[i];
    }
    return res;
}

class Containers : public testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(host.liveBlocks(), 0u);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(host.faults().empty()) << host.faults().front();
    }
    FakeHost host;
    // Declared after host because members are initialised in order and this one reads the host's
    // callbacks.
    HostResources res = resourcesOf(host);
};

// Characters appended first, characters appended second, and the capacity expected after both. The
// capacity has to cover the terminating NUL as well.
struct Growth {
    uint32_t before, appended, capacity;
};
class TextBufferGrowth : public Containers, public testing::WithParamInterface<Growth> {};

TEST_P(TextBufferGrowth, GrowsInWholeStepsOf256) {
    TextBuffer *buffer = textBufferCreate(res);
    ASSERT_NE(buffer, nullptr);
    std::string before(GetParam().before, 'a'), appended(GetParam().appended, 'b');
    // Rows with nothing before skip this call, so their second append is the first one on a fresh
    // buffer.
    if (!before.empty()) {
        ASSERT_TRUE(textBufferAppendString(res, *buffer, before.c_str()));
    }
    ASSERT_TRUE(textBufferAppendString(res, *buffer, appended.c_str()));
    EXPECT_EQ(buffer->capacity, GetParam().capacity);
    EXPECT_EQ(std::string(buffer->text), before + appended);
    textBufferDestroy(res, &buffer);
    EXPECT_EQ(buffer, nullptr);
}

// 255 characters and the NUL fill 256 exactly; 255 + 1 characters need 257 bytes and so take a
// second step, to 512. The last row reaches 65000 + 279 + 1 = 65280, which is 255 steps.
INSTANTIATE_TEST_SUITE_P(Steps, TextBufferGrowth,
                         testing::Values(Growth{0, 255, 256}, Growth{255, 1, 512}, Growth{0, 511, 512},
                                         Growth{0, 1, 256}, Growth{65000, 279, 65280}));

TEST_F(Containers, AppendCompactsTheUnreadPartToTheFront) {
    TextBuffer *buffer = textBufferCreate(res);
    ASSERT_TRUE(textBufferAppendString(res, *buffer, std::string(150, 'x').c_str()));
    char sink[100];
    // Reading 100 of 150 leaves 50 unread. The next append moves those to the start and resets
    // readPos, so the text becomes 50 + 2 characters.
    EXPECT_EQ(textBufferReadOut(*buffer, sink, 100), 100u);
    ASSERT_TRUE(textBufferAppendString(res, *buffer, "yz"));
    EXPECT_EQ(buffer->readPos, 0);
    EXPECT_EQ(std::string(buffer->text), std::string(50, 'x') + "yz");
    EXPECT_EQ(textBufferRemaining(*buffer), 52u);
    textBufferDestroy(res, &buffer);
}

TEST_F(Containers, ReadOutCopiesNoMoreThanRemains) {
    TextBuffer *buffer = textBufferCreate(res);
    ASSERT_TRUE(textBufferAppendString(res, *buffer, "hola"));
    char sink[16];
    // The filler shows where copying stopped: the fifth byte must still be '#' after four
    // characters are read.
    std::memset(sink, '#', sizeof sink);
    EXPECT_EQ(textBufferReadOut(*buffer, sink, 0), 0u);
    EXPECT_EQ(textBufferReadOut(*buffer, sink, 10), 4u);
    EXPECT_EQ(std::string(sink, 5), "hola#");   // no NUL written
    EXPECT_TRUE(textBufferIsEmpty(*buffer));
    textBufferDestroy(res, &buffer);
}

TEST_F(Containers, AppendPastTheLimitFailsAndKeepsTheText) {
    TextBuffer *buffer = textBufferCreate(res);
    std::string big(kTextBufferMaxLength, 'a');
    ASSERT_TRUE(textBufferAppendString(res, *buffer, big.c_str()));
    EXPECT_FALSE(textBufferAppendString(res, *buffer, "b"));
    EXPECT_EQ(textBufferRemaining(*buffer), kTextBufferMaxLength);
    // The longest text plus its NUL already fills this capacity, so the refused append must leave
    // it as it was.
    EXPECT_EQ(buffer->capacity, 65280);
    textBufferDestroy(res, &buffer);
}

TEST_F(Containers, FailedGrowthKeepsTextAndCapacity) {
    TextBuffer *buffer = textBufferCreate(res);
    ASSERT_TRUE(textBufferAppendString(res, *buffer, "abc"));
    // 3 + 300 characters do not fit in 256 bytes, so the append has to allocate and meets the
    // refusal.
    host.failAllocation(1);
    EXPECT_FALSE(textBufferAppendString(res, *buffer, std::string(300, 'd').c_str()));
    EXPECT_EQ(std::string(buffer->text), "abc");
    EXPECT_EQ(buffer->capacity, 256);
    textBufferDestroy(res, &buffer);
}

// On failure the source still counts as read although the target did not receive the text, so a
// caller cannot retry the transfer from the same buffer.
TEST_F(Containers, TransferMovesTheUnreadTextAndCountsItReadEvenOnFailure) {
    TextBuffer *to = textBufferCreate(res), *from = textBufferCreate(res);
    ASSERT_TRUE(textBufferAppendString(res, *to, "uno "));
    ASSERT_TRUE(textBufferAppendString(res, *from, "dos"));
    ASSERT_TRUE(textBufferTransfer(res, *to, *from));
    EXPECT_EQ(std::string(to->text), "uno dos");
    EXPECT_TRUE(textBufferIsEmpty(*from));

    ASSERT_TRUE(textBufferAppendString(res, *from, std::string(300, 't').c_str()));
    // Armed only after the source has grown to hold its 300 characters. The target needs 7 + 300
    // and a NUL, more than its 256 bytes.
    host.failAllocation(2);   // the copy succeeds, growing `to` fails
    EXPECT_FALSE(textBufferTransfer(res, *to, *from));
    EXPECT_EQ(std::string(to->text), "uno dos");
    EXPECT_TRUE(textBufferIsEmpty(*from));
    textBufferDestroy(res, &to);
    textBufferDestroy(res, &from);
}

TEST_F(Containers, ReleasingAListReleasesTheTextsOfNameMarkers) {
    MarkerList list{nullptr, nullptr};
    ASSERT_NE(markerAppend(res, list, kMarkerBlockStart, 0, 0, 0, 0, 0), nullptr);
    Marker *name = markerAppend(res, list, kMarkerName, 0, 5, 0, 0, 0);
    ASSERT_NE(name, nullptr);
    // The name comes from the host's allocator because releasing the list gives it back there.
    // Five bytes hold "voz1" and its NUL.
    name->name = static_cast<char *>(hostAllocate(res, 5));
    std::strcpy(name->name, "voz1");
    // Two markers and one name.
    EXPECT_EQ(host.liveBlocks(), 3u);
    markerListReleaseAll(res, list);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
}

TEST_F(Containers, FailedMarkerAllocationLeavesTheListUnchanged) {
    MarkerList list{nullptr, nullptr};
    Marker *first = markerAppend(res, list, kMarkerRate, 1, 2, 3, 4, 5);
    host.failAllocation(1);
    EXPECT_EQ(markerAppend(res, list, kMarkerPitch, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(list.head, first);
    EXPECT_EQ(list.tail, first);
    EXPECT_EQ(first->next, nullptr);
    markerListReleaseAll(res, list);
}

TEST_F(Containers, UnlinkMendsHeadAndTail) {
    MarkerList list{nullptr, nullptr};
    Marker *a = markerAppend(res, list, 1, 0, 0, 0, 0, 0);
    Marker *b = markerAppend(res, list, 2, 0, 0, 0, 0, 0);
    Marker *c = markerAppend(res, list, 3, 0, 0, 0, 0, 0);
    // The tail goes first, then the head, leaving b as the only marker with both ends of the list
    // pointing to it. Unlinking does not free a marker, so a and c are released by hand below.
    markerListUnlink(list, c);
    EXPECT_EQ(list.tail, b);
    markerListUnlink(list, a);
    EXPECT_EQ(list.head, b);
    EXPECT_EQ(b->next, nullptr);
    markerRelease(res, a);
    markerRelease(res, c);
    markerListReleaseAll(res, list);
}

class TagQueues : public Containers {
protected:
    // Frees the tags before the base class makes its checks. The head is null here when the mask
    // or a failed allocation kept the queue empty.
    void TearDown() override {
        host.freeTags(queue.head);
        Containers::TearDown();
    }
    TagQueue make(uint32_t mask) {
        // The slot holds the callback under a general type, so it is cast back to the tag
        // allocator's type. Function and user data must come from the same slot.
        return tagQueueMake(mask, reinterpret_cast<AllocateTagFn>(host.callbacks()[VM_SLOT_ALLOCATE_TAG]),
                            host.userData()[VM_SLOT_ALLOCATE_TAG]);
    }
    TagQueue queue{};
};

// The type is a single bit tested against the mask: 0 means the tag was queued, -2 that it was
// held back. For example, 0xFFF9 lacks bits 2 and 4 but has 8.
struct MaskCase {
    uint32_t mask;
    int32_t type;
    int32_t result;
};
class TagMask : public TagQueues, public testing::WithParamInterface<MaskCase> {};

TEST_P(TagMask, HoldsBackTypesOutsideTheMask) {
    queue = make(GetParam().mask);
    EXPECT_EQ(tagQueueAppend(queue, GetParam().type, 0, 0, 1), GetParam().result);
    EXPECT_EQ(queue.count, GetParam().result == 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(DefaultAndEmptyMasks, TagMask,
                         testing::Values(MaskCase{0xFFF9, 2, -2}, MaskCase{0xFFF9, 4, -2}, MaskCase{0xFFF9, 8, 0},
                                         MaskCase{0xFFF9, 16, 0}, MaskCase{0xFFF9, 32, 0},
                                         MaskCase{0xFFF9, 128, 0}, MaskCase{0, 8, -2}, MaskCase{0xFFFF, 2, 0}));

// Other types keep the low 16 bits, so 0x12345 becomes 0x2345 and 0x10039 becomes 0x39. Value tags
// also keep their full width, as 0x00350004 shows.
TEST_F(TagQueues, OnlyBookmarksAndPausesKeepAll32Bits) {
    queue = make(0xFFFF);
    ASSERT_EQ(tagQueueAppend(queue, VM_TAG_WORD_RUN, 0, 0, 0x12345), 0);
    ASSERT_EQ(tagQueueAppend(queue, VM_TAG_WAIT, 0, 0, 0x10039), 0);
    ASSERT_EQ(tagQueueAppend(queue, VM_TAG_BOOKMARK, 0, 0, 0x12345), 0);
    ASSERT_EQ(tagQueueAppend(queue, VM_TAG_PAUSE, 0, 0, 10000000), 0);
    ASSERT_EQ(tagQueueAppendValueTag(queue, 0, 0, 0x00350004), 0);
    TagNode *t = queue.head;
    EXPECT_EQ(t->value, 0x2345);
    EXPECT_EQ(t->next->value, 0x39);
    EXPECT_EQ(t->next->next->value, 0x12345);
    EXPECT_EQ(t->next->next->next->value, 10000000);
    EXPECT_EQ(queue.tail->value, 0x00350004);
}

TEST_F(TagQueues, SummaryGoesFirstAndIsNeverHeldBack) {
    queue = make(0);
    // With a mask of 0 an ordinary append would return -2. On an empty queue the summary becomes
    // both head and tail, so later appends link behind it.
    ASSERT_EQ(tagQueuePrependSummary(queue, 1, 2, 0x101), 0);
    EXPECT_EQ(queue.head, queue.tail);
    queue.mask = 0xFFFF;
    ASSERT_EQ(tagQueueAppend(queue, VM_TAG_BOOKMARK, 0, 0, 7), 0);
    ASSERT_EQ(tagQueueAppend(queue, VM_TAG_PAUSE, 0, 0, 9), 0);
    ASSERT_EQ(tagQueuePrependSummary(queue, 0, 0, 0x202), 0);
    EXPECT_EQ(queue.count, 4);
    EXPECT_EQ(queue.head->type, VM_TAG_SUMMARY);
    EXPECT_EQ(queue.head->value, 0x202);
    EXPECT_EQ(queue.head->next->value, 0x101);
    EXPECT_EQ(queue.tail->value, 9);
}

TEST_F(TagQueues, ValueTagsNeedTheProsodyBit) {
    // 0xFFEF is every low bit except 16, the one value tags need.
    queue = make(0xFFEF);
    EXPECT_EQ(tagQueueAppendValueTag(queue, 0, 0, 1), -2);
    host.failTagAllocation(1);
    queue.mask = 0xFFFF;
    // A refused allocation gives -1, distinct from the -2 of a masked type, and must not leave a
    // partly linked node.
    EXPECT_EQ(tagQueueAppendValueTag(queue, 0, 0, 1), -1);
    EXPECT_EQ(queue.head, nullptr);
}

}  // namespace
