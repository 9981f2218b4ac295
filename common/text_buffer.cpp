// SPDX-License-Identifier: MIT
#include "text_buffer.h"

#include <cstring>

// Whole 256-byte steps: appending one character at a time reallocates at most once per 256 bytes.
static uint32_t capacityFor(uint32_t length) { return (length / 256 + 1) * 256; }

TextBuffer *textBufferCreate(const HostResources &res) {
    auto *buffer = static_cast<TextBuffer *>(hostAllocate(res, sizeof(TextBuffer)));
    if (buffer) *buffer = TextBuffer{nullptr, 0, 0, 0};
    return buffer;
}

void textBufferDestroy(const HostResources &res, TextBuffer **buffer) {
    if (!buffer || !*buffer) return;
    // The text goes first, since its pointer lives in the struct released next.
    hostRelease(res, (*buffer)->text);
    hostRelease(res, *buffer);
    *buffer = nullptr;
}

void textBufferCompact(TextBuffer &buffer) {
    if (!buffer.text || buffer.readPos == 0) return;
    uint32_t rest = textBufferRemaining(buffer);
    // The ranges may overlap, hence memmove; the extra byte carries the NUL along.
    std::memmove(buffer.text, buffer.text + buffer.readPos, rest + 1);
    buffer.length = uint16_t(rest);
    buffer.readPos = 0;
}

bool textBufferGrowAndAppend(const HostResources &res, TextBuffer &buffer, const char *bytes, uint32_t count) {
    // Dropping the bytes already read first means that only unread text counts towards the limit.
    textBufferCompact(buffer);
    uint32_t length = uint32_t(buffer.length) + count;
    // count is tested by itself because the 32-bit sum can wrap: 10 + 0xFFFFFFFF gives 9, which
    // would pass the second test.
    if (count > kTextBufferMaxLength || length > kTextBufferMaxLength) return false;
    if (buffer.capacity < length + 1) {
        // Length 255 needs 256 bytes with its NUL and gets 256; length 256 gets 512. The longest,
        // 65279, gets 65280, which still fits the 16-bit capacity.
        uint32_t capacity = capacityFor(length);
        char *text = buffer.text ? static_cast<char *>(hostReallocate(res, buffer.text, capacity))
                                 : static_cast<char *>(hostAllocate(res, capacity));
        // The buffer still holds its old pointer and capacity here, as both are replaced only
        // after success.
        if (!text) return false;
        if (!buffer.text) text[0] = '\0';
        buffer.text = text;
        buffer.capacity = uint16_t(capacity);
    }
    std::memcpy(buffer.text + buffer.length, bytes, count);
    buffer.length = uint16_t(length);
    buffer.text[length] = '\0';
    return true;
}

bool textBufferAppendString(const HostResources &res, TextBuffer &buffer, const char *text) {
    return textBufferAppend(res, buffer, text, uint32_t(std::strlen(text)));
}

// Writes no NUL to dest; the caller must go by the returned count.
uint32_t textBufferReadOut(TextBuffer &buffer, char *dest, uint32_t limit) {
    uint32_t count = textBufferRemaining(buffer);
    if (count > limit) count = limit;
    if (count) std::memcpy(dest, buffer.text + buffer.readPos, count);
    buffer.readPos = uint16_t(buffer.readPos + count);
    return count;
}

bool textBufferTransfer(const HostResources &res, TextBuffer &buffer, TextBuffer &other) {
    uint32_t count = textBufferRemaining(other);
    // Allocated before anything is read, so a refusal here leaves other's text unread, unlike a
    // failure of the append below.
    auto *copy = static_cast<char *>(hostAllocate(res, count + 1));
    if (!copy) return false;
    textBufferReadOut(other, copy, count);
    copy[count] = '\0';
    bool appended = textBufferAppend(res, buffer, copy, count);
    hostRelease(res, copy);
    return appended;
}
