/* SPDX-License-Identifier: MIT */
// How velmora-cli prints a message: for people (the chunk in UTF-8 with the engine's
// control sequences made visible, the attribute bytes, each tag decoded) and for scripts
// (one JSON object per line). Both print only what the module returned, so the output is
// the same for the Linux library and the Windows DLL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <functional>

#include "cli_chunks.h"
#include "cli_stream.h"

// A tag as the host received it, detached from the module's list.
struct ReceivedTag {
    int32_t type;
    int32_t inStart;
    int32_t inLength;
    int32_t outStart;
    int32_t outLength;
    uint32_t value;
    int32_t fileStart = -1;   // the same input span in the user's file (bytes), or -1 when unknown
    int32_t fileLength = 0;
};

// A word the host said in its spoken form (--spoken): both forms in UTF-8, and the span of
// the spoken form in the module's input and of the written one in the file.
struct SpokenWord {
    std::string written, spoken;
    int32_t inStart = 0, inLength = 0;
    int32_t fileStart = 0, fileLength = 0;
};

// One answer of stdGetMessage.
struct ReceivedMessage {
    int32_t result;
    std::string text;                // the chunk's bytes, code page 437 (result 0 only)
    std::vector<uint8_t> attributes; // one per byte of the chunk
    std::vector<ReceivedTag> tags;
    ChunkEnd end = ChunkEnd::Unknown;  // why the chunk ended (result 0 only)
    std::string readMode;              // the read mode after the chunk, as "get readmode" says
    std::vector<SpokenWord> spokenWords;  // the rewritten words of the chunk, in text order
};

// "1 byte", "2 bytes": a count with its noun.
std::string counted(long count, const char *one, const char *many);

// A JSON string: quote and backslash escaped, every control character as \u00XX.
std::string jsonString(const std::string &utf8);

// The name of a result code ("ok", "end of text", ...).
std::string resultName(int32_t result);

// A code page 437 byte as UTF-8. Bytes below 0x20 and 0x7F come back as the control
// character of the same value.
std::string cp437ToUtf8(unsigned char byte);
// A whole chunk as UTF-8, bytes below 0x80 unchanged.
std::string cp437TextToUtf8(const std::string &chunk);

// The chunk for people: code page 437 in UTF-8, the engine's control sequences as
// ⟨alt⟩, ⟨verbatim⟩, ⟨verbatim~⟩, ⟨quote⟩, ⟨pos x⟩, ⟨P d⟩, ⟨spell⟩ and ⟨pron⟩, other
// control bytes as ⟨TAB⟩, ⟨LF⟩, ⟨CR⟩, ⟨ESC⟩, ⟨NUL⟩, ⟨DC1⟩, ⟨SI⟩ or ⟨0xNN⟩. The blanks
// around a sequence are bytes of the chunk and stay as they are.
std::string visibleChunk(const std::string &chunk);

// A tag type's name: summary, word-run, bookmark, prosody, pause, wait, or type-N.
std::string tagTypeName(int32_t type);
// What a tag says, decoded from its type and value ("rate 5", "text speaker F3", "pause 500").
std::string describeTag(const ReceivedTag &tag);

// What a tag says, as a JSON object: {"type":"prosody","kind":"rate","level":7},
// {"type":"summary","kind":"text","speaker":"F3"}, ...
std::string tagMeaningJson(const ReceivedTag &tag);

// The non-zero attribute bytes as "position:count" pairs, or "none".
std::string describeAttributes(const std::vector<uint8_t> &attributes);

// Something in the module's input that the module will drop or blank: `at` is its byte in
// the input, `what` says what happens.
struct Drop {
    size_t at;
    std::string what;
};
// Words longer than 256 bytes, characters that code page 437 cannot show or that the
// module writes as a blank, and the control bytes (NUL, TAB, a CR without LF, ...) and the
// letters Ž and ž that the module leaves out; verbatim regions and tags are passed over.
std::vector<Drop> findDrops(const std::string &input);
// The same over a streamed text, each drop given to `found` as it is found with the start of
// the word open at it (or npos): in text order, but for a long word's, which comes after the
// drops inside the word.
void findDrops(TextView &input, const std::function<void(size_t at, const std::string &what, size_t openWord)> &found);

// One message for people, over several lines; `number` counts from 1.
std::string formatMessage(const ReceivedMessage &message, int number);
// One message as a JSON object on one line, ended by "\n".
std::string formatMessageJson(const ReceivedMessage &message, int number);
