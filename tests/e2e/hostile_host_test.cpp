// SPDX-License-Identifier: MIT
// Hosts that break the rules of the interface: they call back into the instance from
// inside its callbacks, hand out tag records full of garbage, or claim more input than they
// wrote. Each gets an error code or a deterministic result, never corrupted memory.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace {

// A sentence long enough to make the scanner's text buffer grow (a reallocation), with a
// look-up hit, a voice setting and a pause.
std::string hostileText() {
    std::string text = "Sr. P\xE9rez, la casa \x1BR5 es \x1B\\Pau=200\\ grande.";
    for (int i = 0; i < 40; ++i) text += " palabra";
    return text + ". Fin.";
}

enum class Reentry { Close, Reset, GetMessage, SetResources, SetIncompleteResources, SetReadMode };

const char *nameOf(Reentry call) {
    switch (call) {
    case Reentry::Close: return "stdClose";
    case Reentry::Reset: return "reset";
    case Reentry::GetMessage: return "stdGetMessage";
    case Reentry::SetResources: return "stdSetResources";
    case Reentry::SetIncompleteResources: return "stdSetResources with 3 slots";
    default: return "set readmode word";
    }
}

int32_t callBack(FakeHost &host, int32_t handle, Reentry call) {
    switch (call) {
    case Reentry::Close: return stdClose(handle);
    case Reentry::Reset: {
        const char *argv[] = {"reset"};
        return stdCommand(handle, 1, argv, 0, nullptr);
    }
    case Reentry::GetMessage: {
        MessageBlock block{};
        block.slots = 2;
        TagNode *tags = nullptr;
        int32_t result = stdGetMessage(handle, &block, &tags);
        host.freeTags(tags);
        for (auto &slot : block.slot)
            if (slot.buffer) host.releaseHostBlock(slot.buffer);
        return result;
    }
    case Reentry::SetResources: return stdSetResources(handle, host.callbacks(), host.userData(), VM_RESOURCE_SLOTS);
    case Reentry::SetIncompleteResources: return stdSetResources(handle, host.callbacks(), host.userData(), 3);
    default: {
        const char *argv[] = {"set", "readmode", "word"};
        return stdCommand(handle, 3, argv, 0, nullptr);
    }
    }
}

struct HostileRun {
    std::vector<Message> messages;
    bool ran = false;
    int32_t reentrant = 1;   // what the call from inside the callback returned
};

// The whole text through a host that, once, makes `call` from inside the nth call of the
// callback in `slot` (slot -1: never).
HostileRun runWith(int slot, int nth, Reentry call) {
    FakeHost host;
    host.lookupAnswer("casa", "vivienda");
    int32_t handle = host.open();
    HostileRun run;
    if (slot >= 0) host.duringCallback(slot, nth, [&] { run.reentrant = callBack(host, handle, call); });
    host.feed(hostileText());
    run.messages = collectMessages(host, handle);
    run.ran = host.callbackActionRan();
    EXPECT_EQ(stdClose(handle), VM_OK);
    EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
    return run;
}

struct Callback {
    const char *name;
    int slot, nth;
};

const Callback kCallbacks[] = {
    {"input", VM_SLOT_INPUT, 1},           {"first allocation", VM_SLOT_ALLOCATE, 1},
    {"fifth allocation", VM_SLOT_ALLOCATE, 5}, {"reallocation", VM_SLOT_REALLOCATE, 1},
    {"first release", VM_SLOT_RELEASE, 1},   {"tenth release", VM_SLOT_RELEASE, 10},
    {"tag allocation", VM_SLOT_ALLOCATE_TAG, 1}, {"look-up", VM_SLOT_LOOKUP, 1},
};

const Reentry kCalls[] = {Reentry::Close,        Reentry::Reset,
                          Reentry::GetMessage,   Reentry::SetResources,
                          Reentry::SetIncompleteResources, Reentry::SetReadMode};

TEST(ReentrantCalls, AreRefusedAndChangeNothing) {
    std::string plain = renderMessages(runWith(-1, 0, Reentry::Close).messages);
    for (const Callback &c : kCallbacks) {
        for (Reentry call : kCalls) {
            SCOPED_TRACE(std::string(nameOf(call)) + " from the " + c.name);
            HostileRun run = runWith(c.slot, c.nth, call);
            ASSERT_TRUE(run.ran);
            EXPECT_EQ(run.reentrant, VM_INVALID);
            EXPECT_EQ(renderMessages(run.messages), plain);
        }
    }
}

TEST(ReentrantCalls, DuringStdCloseAreRefused) {
    for (Reentry call : kCalls) {
        SCOPED_TRACE(nameOf(call));
        FakeHost host;
        int32_t handle = host.open();
        host.feed(hostileText());
        collectMessages(host, handle, 3);   // stop in the middle of the text
        int32_t reentrant = 1;
        host.duringCallback(VM_SLOT_RELEASE, 1, [&] { reentrant = callBack(host, handle, call); });
        EXPECT_EQ(stdClose(handle), VM_OK);
        EXPECT_TRUE(host.callbackActionRan());
        EXPECT_EQ(reentrant, VM_INVALID);
        EXPECT_EQ(stdClose(handle), VM_BAD_HANDLE);
        EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
        EXPECT_TRUE(host.faults().empty()) << host.faults().front();
    }
}

// Another instance of the same host is not busy: a callback may use it.
TEST(ReentrantCalls, OnAnotherInstanceWork) {
    FakeHost host;
    int32_t handle = host.open();
    int32_t other = host.open();
    int32_t reentrant = 1;
    host.duringCallback(VM_SLOT_LOOKUP, 1, [&] {
        const char *argv[] = {"set", "readmode", "word"};
        reentrant = stdCommand(other, 3, argv, 0, nullptr);
    });
    host.feed("casa blanca.");
    collectMessages(host, handle);
    EXPECT_EQ(reentrant, VM_OK);
    char reply[16];
    const char *get[] = {"get", "readmode"};
    EXPECT_EQ(stdCommand(other, 2, get, sizeof reply, reply), VM_OK);
    EXPECT_STREQ(reply, "word");
    EXPECT_EQ(stdClose(other), VM_OK);
    EXPECT_EQ(stdClose(handle), VM_OK);
    EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
}

// stdOpen from inside the callbacks of a stdOpen: the inner call is refused, so no handle
// names two instances and none is lost.
TEST(ReentrantCalls, StdOpenInsideStdOpenIsRefused) {
    FakeHost host;
    int32_t inner = 0;
    host.duringCallback(VM_SLOT_ALLOCATE, 1, [&] { inner = host.open(); });
    int32_t outer = host.open();
    ASSERT_TRUE(host.callbackActionRan());
    EXPECT_EQ(inner, VM_OPEN_FAILED);
    ASSERT_GT(outer, 0);
    int32_t next = host.open();
    EXPECT_GT(next, 0);
    EXPECT_NE(next, outer);
    EXPECT_EQ(stdClose(next), VM_OK);
    EXPECT_EQ(stdClose(outer), VM_OK);
    EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
}

// A host that hands over a set without an input callback may have freed the reader the
// old one used: the module calls no input callback at all, and the text is empty.
TEST(ChangedResources, WithoutAnInputCallbackNothingIsRead) {
    FakeHost host;
    int32_t handle = host.open();
    host.feed("Uno.");
    ASSERT_EQ(collectMessages(host, handle).size(), 2u);
    host.setCallback(VM_SLOT_INPUT, nullptr);
    ASSERT_EQ(stdSetResources(handle, host.callbacks(), host.userData(), VM_RESOURCE_SLOTS), VM_OK);
    host.feed("Dos.");
    int reads = host.reads();
    std::vector<Message> messages = collectMessages(host, handle);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].result, VM_END_OF_TEXT);
    EXPECT_EQ(host.reads(), reads);
    EXPECT_EQ(stdClose(handle), VM_OK);
}

// A look-up that claims more reply bytes than it wrote, after an earlier answer filled the
// area further: the bytes it did not write are zeros, the first of which ends the reply.
TEST(ForgedReplies, BytesClaimedButNotWrittenAddNothing) {
    FakeHost host;
    host.lookupAnswer("uno", "xxxxxxxxxx");
    host.lookupAnswer("dos", "ab");
    // Questions: "uno" (a hit), "dos." (a miss), "dos" (a hit, which claims 8 bytes).
    host.duringCallback(VM_SLOT_LOOKUP, 2, [&] { host.forgeNextReplyCount(8); });
    int32_t handle = host.open();
    host.feed("uno dos.");
    std::vector<Message> messages = collectMessages(host, handle);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "xxxxxxxxxx ab.");
    EXPECT_EQ(host.lookups(), (std::vector<std::string>{"uno", "dos.", "dos"}));
    EXPECT_EQ(stdClose(handle), VM_OK);
}

TEST(DirtyTagRecords, GiveTheSameListsAsCleanOnes) {
    std::string expected = renderMessages(runWith(-1, 0, Reentry::Close).messages);
    FakeHost host;
    host.setDirtyTags(true);
    host.lookupAnswer("casa", "vivienda");
    int32_t handle = host.open();
    host.feed(hostileText());
    EXPECT_EQ(renderMessages(collectMessages(host, handle)), expected);
    EXPECT_EQ(stdClose(handle), VM_OK);
    EXPECT_EQ(host.liveTags(), 0u);
}

}  // namespace
