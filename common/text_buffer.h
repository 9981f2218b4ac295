/* SPDX-License-Identifier: MIT */
// Growable text on host memory with a read position. Lengths are 16-bit by design: a
// buffer holds at most kTextBufferMaxLength bytes, and anything longer fails like a
// failed allocation, so no length ever wraps.
#pragma once

#include <cstdint>
#include <cstring>

#include "host_resources.h"

constexpr uint32_t kTextBufferMaxLength = 65279;   // the largest capacity, 65280, less the NUL

struct TextBuffer {
    char *text;          // NUL-terminated, or null while nothing has been appended
    uint16_t capacity;   // 0 without a text, otherwise a multiple of 256
    uint16_t readPos;    // first byte not yet read out
    uint16_t length;     // bytes before the NUL; kept so that appends need no strlen
};

TextBuffer *textBufferCreate(const HostResources &res);
void textBufferDestroy(const HostResources &res, TextBuffer **buffer);
inline bool textBufferIsEmpty(const TextBuffer &buffer) { return !buffer.text || buffer.readPos >= buffer.length; }
inline uint32_t textBufferRemaining(const TextBuffer &buffer) {
    return buffer.text ? uint32_t(buffer.length - buffer.readPos) : 0;
}
void textBufferCompact(TextBuffer &buffer);
// The general append: compacts, grows, refuses what would pass the limit.
bool textBufferGrowAndAppend(const HostResources &res, TextBuffer &buffer, const char *bytes, uint32_t count);
// Copies `count` bytes. Words are a few bytes long, and a call of the C library's copy
// costs more than they do: up to 16 bytes are moved here in two overlapping loads and
// stores of 8 or 4 bytes, or byte by byte, never touching a byte outside either range.
inline void copyBytes(char *to, const char *from, uint32_t count) {
    if (count > 16) {
        std::memcpy(to, from, count);
    } else if (count >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + count - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + count - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + count - 4, &tail, 4);
    } else if (count > 0) {
        // 1 to 3 bytes: the first, the middle and the last, which between them are all.
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

// Appends `count` bytes; the bytes must hold no NUL. False leaves the buffer as it was.
// Nearly every append (a word, a space) goes into a buffer that has room and nothing read
// out, and the scanner makes one per token: that case is done here, without a call.
inline bool textBufferAppend(const HostResources &res, TextBuffer &buffer, const char *bytes, uint32_t count) {
    uint32_t length = uint32_t(buffer.length) + count;
    if (buffer.text && buffer.readPos == 0 && count < buffer.capacity && length < buffer.capacity) {
        copyBytes(buffer.text + buffer.length, bytes, count);
        buffer.length = uint16_t(length);
        buffer.text[length] = '\0';
        return true;
    }
    return textBufferGrowAndAppend(res, buffer, bytes, count);
}
bool textBufferAppendString(const HostResources &res, TextBuffer &buffer, const char *text);
uint32_t textBufferReadOut(TextBuffer &buffer, char *dest, uint32_t limit);
// Moves all unread text of `other` behind this buffer's text; other's text counts as read
// even when the append fails.
bool textBufferTransfer(const HostResources &res, TextBuffer &buffer, TextBuffer &other);
