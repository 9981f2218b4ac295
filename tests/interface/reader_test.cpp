// SPDX-License-Identifier: MIT
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "interface/host_text_reader.h"
#include "support/fake_host.h"

namespace {

class HostReader : public testing::Test {
protected:
    void SetUp() override {
        reader.attach(host.userData()[VM_SLOT_INPUT], reinterpret_cast<InputFn>(host.callbacks()[VM_SLOT_INPUT]));
    }
    // The string's length comes from count(), not a terminator, so zero bytes within it survive.
    // The room must not exceed the buffer's 64 bytes.
    std::string read(int32_t room = 64) {
        std::memset(buffer, 0, sizeof buffer);
        reader.read(buffer, room);
        return std::string(buffer, size_t(reader.count()));
    }
    FakeHost host;
    HostTextReader reader;
    char buffer[64];
};

struct Trailing {
    std::string delivered, kept;
};
class EndOfFileByte : public HostReader, public testing::WithParamInterface<Trailing> {};

TEST_P(EndOfFileByte, OnlyTheRunAtTheEndIsDropped) {
    host.feed(GetParam().delivered);
    EXPECT_EQ(read(), GetParam().kept);
    EXPECT_FALSE(reader.atEnd());
}

// "a\x1A" "b" is split because \x1Ab would parse as one hex escape.
INSTANTIATE_TEST_SUITE_P(Runs, EndOfFileByte,
                         testing::Values(Trailing{"abc\x1A\x1A", "abc"}, Trailing{"a\x1A" "b", "a\x1A" "b"},
                                         Trailing{"\x1A\x1A\x1A\x1A\x1A", ""}, Trailing{"abc", "abc"}));

TEST_F(HostReader, EndOfTextIsOnlyTheEndResult) {
    host.feed("uno");
    host.pauseInput();
    EXPECT_EQ(read(), "uno");
    EXPECT_EQ(read(), "");
    EXPECT_FALSE(reader.atEnd());   // paused, not ended
    EXPECT_EQ(read(), "");
    EXPECT_TRUE(reader.atEnd());
}

TEST_F(HostReader, CountsOutsideTheRoomAreClamped) {
    host.feed("abcdef");
    host.forgeNextCount(1000);
    EXPECT_EQ(read(4), "abcd");
    host.forgeNextCount(-7);
    EXPECT_EQ(read(4), "");
    EXPECT_FALSE(reader.atEnd());
}

// The scanner hands over a room of zeros. A host that claims more than it wrote hands
// over zeros, and the end-of-file bytes dropped from a read become zeros again, so that
// nothing but zeros stands beyond the count.
TEST_F(HostReader, LeavesOnlyZerosBeyondTheCount) {
    host.feed("abc");
    host.forgeNextCount(8);
    EXPECT_EQ(read(16), std::string("abc\0\0\0\0\0", 8));
    host.feed("de\x1A\x1A");
    EXPECT_EQ(read(16), "de");
    EXPECT_EQ(std::string(buffer, 16), std::string("de") + std::string(14, '\0'));
}

// A host that leaves the callback out may have freed what the old one reads from.
TEST_F(HostReader, AttachingWithoutACallbackLeavesNoneAndCallsNothing) {
    host.feed("viejo");
    EXPECT_EQ(reader.attach(host.userData()[0], nullptr), VM_INVALID);
    EXPECT_TRUE(reader.failed());
    int reads = host.reads();
    EXPECT_EQ(read(), "");
    EXPECT_EQ(host.reads(), reads);
    HostTextReader fresh;
    EXPECT_EQ(fresh.attach(0, nullptr), VM_INVALID);
    EXPECT_TRUE(fresh.failed());
    char byte;
    fresh.read(&byte, 1);
    EXPECT_EQ(fresh.count(), 0);
}

}  // namespace
