// SPDX-License-Identifier: MIT
// Hosts read these records by byte offset, so on the 32-bit target they must match the
// documented layouts exactly.
#include <cstddef>

#include <gtest/gtest.h>

#include "velmora.h"

#if defined(_WIN32) && !defined(_WIN64)
// Pins the records' sizes and field offsets at compile time on 32-bit Windows, so a changed layout
// stops the build. The run-time test covers other targets too, where wider pointers shift offsets,
// and therefore compares only the order of some fields.
static_assert(sizeof(TagNode) == 28, "TagNode is 28 bytes");
static_assert(offsetof(TagNode, type) == 0 && offsetof(TagNode, inStart) == 4 && offsetof(TagNode, inLength) == 8 &&
                  offsetof(TagNode, outStart) == 12 && offsetof(TagNode, outLength) == 16 &&
                  offsetof(TagNode, value) == 20 && offsetof(TagNode, next) == 24,
              "TagNode field offsets");
// The slots start at byte 4 and take 8 bytes each, so 20 bytes leave room for two: 4 + 2 * 8.
static_assert(sizeof(MessageBlock) == 20, "MessageBlock is 20 bytes");
static_assert(offsetof(MessageBlock, attached) == 0 && offsetof(MessageBlock, slots) == 2 &&
                  offsetof(MessageBlock, slot) == 4 && sizeof(MessageSlot) == 8 &&
                  offsetof(MessageSlot, size) == 0 && offsetof(MessageSlot, buffer) == 4,
              "MessageBlock field offsets");
static_assert(sizeof(uintptr_t) == 4, "user-data words are 32 bits on the real target");
#endif

// Strict comparisons hold whatever the pointer size or padding, but would fail if these fields
// were reordered.
TEST(RecordLayout, FieldsKeepTheirOrderOnEveryTarget) {
    EXPECT_LT(offsetof(TagNode, type), offsetof(TagNode, inStart));
    EXPECT_LT(offsetof(TagNode, outLength), offsetof(TagNode, value));
    EXPECT_LT(offsetof(TagNode, value), offsetof(TagNode, next));
    EXPECT_LT(offsetof(MessageBlock, slots), offsetof(MessageBlock, slot));
}
