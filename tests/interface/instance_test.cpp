// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "interface/instance_table.h"
#include "support/fake_host.h"

namespace {

// Checks how instances are opened, given new resources, used and closed through the std calls,
// with a FakeHost supplying the callbacks and counting the blocks still held. Handles opened
// through the fixture are recorded, and teardown closes those still on record before it checks the
// host for leftover working blocks and faults. A test that closes a handle itself therefore has to
// take it off the record. The state is read straight from the table, and the result of the look-up
// is dereferenced unchecked, so that helper needs the handle of an open instance.
int32_t stateOf(int32_t handle) { return InstanceTable::find(uint32_t(handle))->state(); }

class Instances : public testing::Test {
protected:
    void TearDown() override {
        // Closing comes first because blocks of an instance that is still open would count as
        // leftovers below.
        for (int32_t handle : opened) stdClose(handle);
        EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(host.faults().empty()) << host.faults().front();
    }
    int32_t open(int32_t count = VM_RESOURCE_SLOTS) {
        int32_t handle = host.open(count);
        // A failed open returns no positive handle and leaves nothing for teardown to close.
        if (handle > 0) opened.push_back(handle);
        return handle;
    }
    // The handle must be on record: erasing the end iterator is undefined.
    void forget(int32_t handle) { opened.erase(std::find(opened.begin(), opened.end(), handle)); }
    FakeHost host;
    std::vector<int32_t> opened;
};

TEST_F(Instances, HandlesAreTheLowestFreeSlotPlusOne) {
    EXPECT_EQ(open(), 1);
    EXPECT_EQ(open(), 2);
    EXPECT_EQ(stdClose(1), VM_OK);
    forget(1);
    EXPECT_EQ(open(), 1);   // slot 1 again, not slot 3
    // Handle 1 from the second open stays on record, so teardown closes that one.
    EXPECT_EQ(stdClose(2), VM_OK);
    forget(2);
    EXPECT_EQ(stdClose(2), VM_BAD_HANDLE);
}

TEST_F(Instances, InvalidHandlesGiveBadHandleFromEveryEntryPoint) {
    open();
    MessageBlock block{};
    block.slots = 2;
    TagNode *tags = nullptr;
    const char *argv[] = {"reset"};
    // With only handle 1 open, 2 is in range but free; 0 and 65 lie just outside the range 1 to
    // 64, and the other two are far outside it.
    for (int32_t handle : {0, 65, -1, 2, 0x7FFFFFFF}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(stdClose(handle), VM_BAD_HANDLE);
        EXPECT_EQ(stdSetResources(handle, host.callbacks(), host.userData(), 15), VM_BAD_HANDLE);
        EXPECT_EQ(stdGetMessage(handle, &block, &tags), VM_BAD_HANDLE);
        EXPECT_EQ(stdCommand(handle, 1, argv, 0, nullptr), VM_BAD_HANDLE);
    }
    // The block began as zeros, so this shows that a bad handle is turned down before any buffer
    // is attached.
    EXPECT_EQ(block.attached, 0);
    EXPECT_EQ(block.slot[0].buffer, nullptr);
}

TEST_F(Instances, SixtyFiveOpensFillTheTableAndTheLastFails) {
    for (int32_t i = 1; i <= VM_MAX_INSTANCES; ++i) ASSERT_EQ(open(), i);
    int32_t buffers = 0;
    EXPECT_EQ(stdOpen(&buffers, host.callbacks(), host.userData(), 15, 0, 0), VM_OPEN_FAILED);
    // The buffer count is reported even when the open fails; it was 0 before the call.
    EXPECT_EQ(buffers, VM_BUFFERS_PER_MESSAGE);
}

TEST_F(Instances, IncompleteOpenFailsWithoutTakingASlot) {
    FakeHost broken;
    broken.setCallback(VM_SLOT_REALLOCATE, nullptr);
    int32_t buffers = 0;
    EXPECT_EQ(stdOpen(&buffers, broken.callbacks(), broken.userData(), 7, 0, 0), VM_OPEN_FAILED);
    EXPECT_EQ(buffers, VM_BUFFERS_PER_MESSAGE);
    EXPECT_EQ(broken.liveBlocks(), 0u);
    // Getting handle 1 here proves that the failed open kept no slot.
    EXPECT_EQ(open(), 1);
}

TEST_F(Instances, OpenRefusesShortOrMissingArraysBeforeTouchingThem) {
    int32_t buffers = 0;
    // Six entries are one short of the seven that the next test opens with.
    EXPECT_EQ(stdOpen(&buffers, host.callbacks(), host.userData(), 6, 0, 0), VM_OPEN_FAILED);
    EXPECT_EQ(stdOpen(&buffers, nullptr, host.userData(), 15, 0, 0), VM_OPEN_FAILED);
    EXPECT_EQ(stdOpen(&buffers, host.callbacks(), nullptr, 15, 0, 0), VM_OPEN_FAILED);
    EXPECT_EQ(stdOpen(nullptr, host.callbacks(), host.userData(), 6, 0, 0), VM_OPEN_FAILED);
    FakeHost noAllocator;
    noAllocator.setCallback(VM_SLOT_ALLOCATE, nullptr);
    EXPECT_EQ(stdOpen(&buffers, noAllocator.callbacks(), noAllocator.userData(), 15, 0, 0), VM_OPEN_FAILED);
    FakeHost noRelease;
    noRelease.setCallback(VM_SLOT_RELEASE, nullptr);
    EXPECT_EQ(stdOpen(&buffers, noRelease.callbacks(), noRelease.userData(), 15, 0, 0), VM_OPEN_FAILED);
    EXPECT_EQ(host.liveBlocks(), 0u);
}

TEST_F(Instances, ArraysAsShortAsTheCountAreNeverReadPast) {
    // Exactly seven entries on the heap, so a read past them is caught by the sanitizers.
    auto *callbacks = static_cast<void **>(std::malloc(7 * sizeof(void *)));
    auto *userData = static_cast<uintptr_t *>(std::malloc(7 * sizeof(uintptr_t)));
    std::memcpy(callbacks, host.callbacks(), 7 * sizeof(void *));
    std::memcpy(userData, host.userData(), 7 * sizeof(uintptr_t));
    int32_t buffers = 0;
    int32_t handle = stdOpen(&buffers, callbacks, userData, 7, 0, 0);
    ASSERT_GT(handle, 0);
    // Opened without the fixture's helper, so it is recorded by hand for teardown to close.
    opened.push_back(handle);
    EXPECT_EQ(stdSetResources(handle, callbacks, userData, 7), VM_OK);
    // The arrays go before teardown closes the instance, so the instance must not depend on them
    // after the call returns.
    std::free(callbacks);
    std::free(userData);
}

TEST_F(Instances, ResourceChangesFollowTheState) {
    int32_t handle = open();
    EXPECT_EQ(stateOf(handle), kStateReady);
    EXPECT_EQ(stdSetResources(handle, host.callbacks(), host.userData(), 15), VM_OK);
    EXPECT_EQ(stateOf(handle), kStateReady);

    // Three entries are too few, but this state can be left again: the full set further down
    // brings the instance back to ready.
    EXPECT_EQ(stdSetResources(handle, host.callbacks(), host.userData(), 3), VM_NO_RESOURCES);
    EXPECT_EQ(stateOf(handle), kStateIncomplete);
    MessageBlock block{};
    block.slots = 2;
    TagNode *tags = nullptr;
    EXPECT_EQ(stdGetMessage(handle, &block, &tags), VM_NO_RESOURCES);
    const char *reset[] = {"reset"};
    EXPECT_EQ(stdCommand(handle, 1, reset, 0, nullptr), VM_INVALID);
    EXPECT_EQ(stdSetResources(handle, host.callbacks(), host.userData(), 15), VM_OK);
    EXPECT_EQ(stateOf(handle), kStateReady);
    EXPECT_EQ(stdSetResources(handle, nullptr, nullptr, 15), VM_NO_RESOURCES);
}

TEST_F(Instances, AFailedInstanceAnswersOnlyTheModeCommandsAndClose) {
    int32_t handle = open();
    // This host is destroyed when the test body ends, before teardown runs, so the instance is
    // closed within the body.
    FakeHost broken;
    broken.setCallback(VM_SLOT_REALLOCATE, nullptr);
    // Seven entries are enough in number, but one needed callback is null. That leads to the
    // failed state, which a complete set no longer lifts, unlike a count that is too short.
    EXPECT_EQ(stdSetResources(handle, broken.callbacks(), broken.userData(), 7), VM_NO_RESOURCES);
    EXPECT_EQ(stateOf(handle), kStateFailed);
    MessageBlock block{};
    block.slots = 2;
    TagNode *tags = nullptr;
    EXPECT_EQ(stdGetMessage(handle, &block, &tags), VM_INVALID);
    EXPECT_EQ(stdSetResources(handle, host.callbacks(), host.userData(), 15), VM_INVALID);
    const char *reset[] = {"reset"};
    const char *set[] = {"set", "readmode", "word"};
    const char *get[] = {"get", "readmode"};
    const char *mask[] = {"Ms", "7"};
    char reply[16];
    EXPECT_EQ(stdCommand(handle, 1, reset, 0, nullptr), VM_INVALID);
    EXPECT_EQ(stdCommand(handle, 3, set, 0, nullptr), VM_OK);
    EXPECT_EQ(stdCommand(handle, 2, get, 16, reply), VM_OK);
    EXPECT_STREQ(reply, "word");
    EXPECT_EQ(stdCommand(handle, 2, mask, 0, nullptr), VM_OK);
    // Closing releases through the last complete set, never through the broken one.
    forget(handle);
    EXPECT_EQ(stdClose(handle), VM_OK);
    EXPECT_EQ(host.liveBlocks(), 0u);
    EXPECT_EQ(broken.liveBlocks(), 0u);
}

TEST_F(Instances, EveryFailedAllocationDuringOpenLeavesNothingBehind) {
    // If the open succeeds in spite of the failure asked for, the instance is closed at once, so
    // each round starts with no blocks held and a leftover is traced to its own nth.
    for (int nth = 1; nth <= 8; ++nth) {
        SCOPED_TRACE(nth);
        host.failAllocation(nth);
        int32_t handle = open();
        if (handle > 0) {
            forget(handle);
            EXPECT_EQ(stdClose(handle), VM_OK);
        }
        EXPECT_EQ(host.liveBlocks(), 0u);
    }
}

}  // namespace
