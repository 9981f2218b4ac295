/* SPDX-License-Identifier: MIT */
// Why a chunk ended. The module does not say; velmora-cli works it out from the text around
// the chunk's input span (its summary tag) and the read mode the chunk was cut in, the way
// a host that knows its own text can.
#pragma once

#include <cstdint>
#include <string>

class TextView;

enum class ChunkEnd {
    Unknown,      // not a chunk (an answer other than VM_OK)
    Sentence,     // a sentence mark ends it
    BlankLine,    // an empty line follows
    ReadMode,     // spell or word read mode, or a line end in terminator read mode
    Code,         // a code that cuts follows, the chunk is such a code, or a flush code
    LineEnd,      // a line end without a final mark: a heading, or before a list item
    Length,       // the length limit cut it
    EndOfText,    // nothing but blanks and codes that do not cut follows
};

// "sentence end", "blank line", "read mode", "code", "line end", "length limit", "end of text".
const char *chunkEndName(ChunkEnd end);
// The same for JSON: "sentence", "blank-line", "read-mode", "code", "line-end", "length",
// "end-of-text".
const char *chunkEndKey(ChunkEnd end);

// The reason for the chunk whose summary has `summaryValue` and covers `length` bytes of
// `input` (the Windows-1252 bytes the module read) from `start`; `readMode` is the module's
// answer to "get readmode" after the chunk.
ChunkEnd chunkEnd(const std::string &input, int32_t start, int32_t length, uint32_t summaryValue,
                  const std::string &readMode);
// The same over a streamed text.
ChunkEnd chunkEnd(TextView &input, int32_t start, int32_t length, uint32_t summaryValue, const std::string &readMode);
