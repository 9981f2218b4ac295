// Growable text on host memory with a read position. Lengths are 16-bit by design: a
// buffer holds at most kTextBufferMaxLength bytes, and anything longer fails like a
// failed allocation, so no length ever wraps.
#pragma once

#include <cstdint>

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
bool textBufferIsEmpty(const TextBuffer &buffer);
uint32_t textBufferRemaining(const TextBuffer &buffer);
void textBufferCompact(TextBuffer &buffer);
// Appends `count` bytes; the bytes must hold no NUL. False leaves the buffer as it was.
bool textBufferAppend(const HostResources &res, TextBuffer &buffer, const char *bytes, uint32_t count);
bool textBufferAppendString(const HostResources &res, TextBuffer &buffer, const char *text);
uint32_t textBufferReadOut(TextBuffer &buffer, char *dest, uint32_t limit);
// Moves all unread text of `other` behind this buffer's text; other's text counts as read
// even when the append fails.
bool textBufferTransfer(const HostResources &res, TextBuffer &buffer, TextBuffer &other);
