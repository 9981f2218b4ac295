/* SPDX-License-Identifier: MIT */
// Builds the TagNode list of one chunk on tags the host allocates (slot 4).
#pragma once

#include <cstdint>

#include "velmora.h"

struct TagQueue {
    TagNode *head;
    TagNode *tail;
    int32_t count;
    uint32_t mask;
    AllocateTagFn allocate;
    uintptr_t user;
};

TagQueue tagQueueMake(uint32_t mask, AllocateTagFn allocate, uintptr_t user);
// 0, -1 (no tag could be allocated) or -2 (held back by the mask; not an error).
// Only bookmarks and pauses keep all 32 bits of their value.
int32_t tagQueueAppend(TagQueue &queue, int32_t type, int32_t inStart, int32_t inLength, int32_t value);
// Type 16 with the full value; held back when the mask lacks 0x10.
int32_t tagQueueAppendValueTag(TagQueue &queue, int32_t inStart, int32_t inLength, int32_t value);
// The summary tag goes in front and is never held back.
int32_t tagQueuePrependSummary(TagQueue &queue, int32_t inStart, int32_t inLength, int32_t value);
