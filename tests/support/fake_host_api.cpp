// SPDX-License-Identifier: MIT
// The parts of the fake host that go through the exported entry points; test programs of
// a single area link the callbacks alone.
#include "fake_host.h"

// Drives the module through its exported functions: open passes the host's callbacks and user
// words to stdOpen, and collectMessages then calls stdGetMessage on the handle, copying each
// answer before its tags and buffers go back to the host.
int32_t FakeHost::open(int32_t count) {
    int32_t buffers = 0;
    return stdOpen(&buffers, callbacks_, userData_, count, 0, 0);
}

std::vector<Message> collectMessages(FakeHost &host, int32_t handle, int limit, bool keepPauses) {
    std::vector<Message> messages;
    for (int call = 0; call < limit; ++call) {
        MessageBlock block{};
        block.slots = 2;
        TagNode *tags = nullptr;
        int32_t result = stdGetMessage(handle, &block, &tags);
        Message message{result, {}, {}, {}};
        if (result == VM_OK) {
            int32_t length = block.slot[0].size;
            if (length > 0 && block.slot[0].buffer) {
                message.text.assign(static_cast<const char *>(block.slot[0].buffer), size_t(length));
                auto *attributes = static_cast<const uint8_t *>(block.slot[1].buffer);
                // The attribute count comes from the text's size, one byte per character; slot 1's
                // own size is not consulted.
                message.attributes.assign(attributes, attributes + length);
            }
        }
        for (TagNode *tag = tags; tag; tag = tag->next) {
            TagNode copy = *tag;
            copy.next = nullptr;
            message.tags.push_back(copy);
        }
        host.freeTags(tags);
        for (auto &slot : block.slot)
            if (slot.buffer) host.releaseHostBlock(slot.buffer);
        // A skipped pause still uses up one of the limit calls, so an input that pauses forever
        // ends the loop too.
        if (result != VM_NO_TEXT_YET || keepPauses) messages.push_back(message);
        if (result == VM_END_OF_TEXT || result == VM_INVALID || result == VM_NO_RESOURCES ||
            result == VM_BAD_HANDLE)
            break;
    }
    return messages;
}

