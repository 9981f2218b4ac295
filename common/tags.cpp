// SPDX-License-Identifier: MIT
#include "tags.h"

// Builds a chunk's tag list on records from the host's callback. Appends test the mask first and
// link at the tail, while the summary skips the mask and goes in at the head. Both take their
// record from newTag, so a failed allocation returns -1 with the list and count unchanged.
TagQueue tagQueueMake(uint32_t mask, AllocateTagFn allocate, uintptr_t user) {
    return TagQueue{nullptr, nullptr, 0, mask, allocate, user};
}

static TagNode *newTag(TagQueue &queue, int32_t type, int32_t inStart, int32_t inLength, int32_t value) {
    TagNode *tag = queue.allocate ? queue.allocate(queue.user) : nullptr;
    if (!tag) return nullptr;
    tag->type = type;
    tag->inStart = inStart;
    tag->inLength = inLength;
    tag->value = value;
    // The host should hand the record over with next null; one that does not would have
    // the list run on into whatever next points at.
    tag->next = nullptr;
    return tag;
}

static int32_t appendTag(TagQueue &queue, int32_t type, int32_t inStart, int32_t inLength, int32_t value) {
    TagNode *tag = newTag(queue, type, inStart, inLength, value);
    if (!tag) return -1;
    if (queue.tail) queue.tail->next = tag;
    else queue.head = tag;
    queue.tail = tag;
    queue.count++;
    return 0;
}

int32_t tagQueueAppend(TagQueue &queue, int32_t type, int32_t inStart, int32_t inLength, int32_t value) {
    // Tested before allocating, so a held-back tag costs no record: type 2 under mask 0xFFF9 gives
    // 0, hence -2.
    if ((uint32_t(type) & queue.mask) == 0) return -2;
    bool fullValue = type == VM_TAG_BOOKMARK || type == VM_TAG_PAUSE;
    // Other types keep the low 16 bits unsigned, so -1 goes out as 65535.
    return appendTag(queue, type, inStart, inLength, fullValue ? value : int32_t(uint32_t(value) & 0xFFFF));
}

int32_t tagQueueAppendValueTag(TagQueue &queue, int32_t inStart, int32_t inLength, int32_t value) {
    if ((queue.mask & VM_TAG_PROSODY) == 0) return -2;
    return appendTag(queue, VM_TAG_PROSODY, inStart, inLength, value);
}

int32_t tagQueuePrependSummary(TagQueue &queue, int32_t inStart, int32_t inLength, int32_t value) {
    TagNode *tag = newTag(queue, VM_TAG_SUMMARY, inStart, inLength, value);
    if (!tag) return -1;
    tag->next = queue.head;
    queue.head = tag;
    // In an empty queue the summary is also the tail, so a later append links behind it.
    if (!queue.tail) queue.tail = tag;
    queue.count++;
    return 0;
}
