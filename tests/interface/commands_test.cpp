// SPDX-License-Identifier: MIT
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface/instance_table.h"
#include "support/fake_host.h"

namespace {

// Sends commands to a freshly opened instance and checks them from two sides: the result and reply
// a host sees, and the mode state read straight from the instance table. Each test has its own
// host and handle; closing the handle afterwards must leave no working block behind. The mask
// cases run on the same fixture with parameters.
class Commands : public testing::Test {
protected:
    void SetUp() override { handle = host.open(); }
    void TearDown() override {
        stdClose(handle);
        EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
    }
    int32_t run(std::vector<const char *> args, int32_t replySize = 0, char *reply = nullptr) {
        return stdCommand(handle, int32_t(args.size()), args.data(), replySize, reply);
    }
    // Looks the instance up anew on each call, and dereferences the result unchecked, so the
    // handle must be open.
    const ReadModeState &modes() { return *InstanceTable::find(uint32_t(handle))->modes(); }
    std::string readMode(int32_t size = 16) {
        // The preset text shows whether a failed command wrote to the reply. size is only what the
        // command is told and must not exceed 16.
        char reply[16] = "untouched";
        int32_t result = run({"get", "readmode"}, size, reply);
        return result == VM_OK ? std::string(reply) : "error " + std::to_string(result) + " " + reply;
    }
    FakeHost host;
    int32_t handle = 0;
};

TEST_F(Commands, ReadModeRoundTripsByName) {
    EXPECT_EQ(readMode(), "sentence");
    for (const char *name : {"spell", "word", "terminator", "sentence"}) {
        EXPECT_EQ(run({"set", "readmode", name}), VM_OK);
        EXPECT_EQ(readMode(), name);
    }
}

TEST_F(Commands, TheReplyMustHoldTheLongestName) {
    run({"set", "readmode", "terminator"});
    // "terminator" has 10 characters, so 11 bytes just fit it with its terminator, and 10 must
    // fail without writing anything.
    EXPECT_EQ(readMode(11), "terminator");
    EXPECT_EQ(readMode(10), "error -3 untouched");
}

TEST_F(Commands, MalformedCommandsChangeNothing) {
    for (auto args : std::vector<std::vector<const char *>>{
             {"set", "readmode", "Word"}, {"SET", "readmode", "word"}, {"set", "readmode"},
             {"set", "mode", "word"}, {"get"}, {"get", "mode"}, {"Ms"}, {"Ms", "1", "2"}, {"ms", "5"},
             {"frobnicate"}, {""}}) {
        EXPECT_EQ(run(args, 16, nullptr), VM_INVALID) << args[0];
    }
    EXPECT_EQ(stdCommand(handle, 0, nullptr, 0, nullptr), VM_INVALID);
    // The null stands in the middle, so checking only the first argument would not catch it.
    const char *withNull[] = {"set", nullptr, "word"};
    EXPECT_EQ(stdCommand(handle, 3, withNull, 0, nullptr), VM_INVALID);
    EXPECT_EQ(stdCommand(handle, 1, nullptr, 0, nullptr), VM_INVALID);
    // Both modes must still have their defaults after all the refused commands, not just after the
    // last.
    EXPECT_EQ(modes().readMode, kReadSentence);
    EXPECT_EQ(modes().tagMask, kDefaultTagMask);
}

struct MaskCase {
    const char *text;
    uint32_t mask;
};
class MaskCommand : public Commands, public testing::WithParamInterface<MaskCase> {};

TEST_P(MaskCommand, ReadsTheMaskAsADecimalNumber) {
    EXPECT_EQ(run({"Ms", GetParam().text}), VM_OK);
    EXPECT_EQ(modes().tagMask, GetParam().mask);
}

// Leading blanks and a sign are accepted, reading stops at the first non-digit, and no digits give
// 0. Numbers out of range stop at the signed 32-bit limits, whose bits become the mask; so -1 sets
// every bit.
INSTANTIATE_TEST_SUITE_P(Numbers, MaskCommand,
                         testing::Values(MaskCase{"65535", 0xFFFF}, MaskCase{"abc", 0}, MaskCase{"  42x", 42},
                                         MaskCase{"+8", 8}, MaskCase{"-1", 0xFFFFFFFF}, MaskCase{"", 0},
                                         MaskCase{"99999999999999999999", 0x7FFFFFFF},
                                         MaskCase{"-99999999999999999999", 0x80000000}));

TEST_F(Commands, ResetDependsOnTheState) {
    EXPECT_EQ(run({"reset"}), VM_OK);   // ready, no text: nothing to do
    // Passing 3 slots puts the instance in a state where reset is refused, though TearDown can
    // still close it.
    stdSetResources(handle, host.callbacks(), host.userData(), 3);
    EXPECT_EQ(run({"reset"}), VM_INVALID);
    EXPECT_EQ(run({"set", "readmode", "word"}), VM_OK);   // the mode commands work in every state
}

}  // namespace
