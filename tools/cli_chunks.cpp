// SPDX-License-Identifier: MIT
#include "cli_chunks.h"

#include <cstring>

#include "cli_stream.h"
#include "cli_tags.h"

namespace {

constexpr char kEsc = '\x1B';

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
bool inSet(char c, const char *set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// The tags whose effect ends the chunk before them, or that make a chunk of their own.
bool tagCuts(const std::string &name) {
    static const char *const kCutting[] = {"SPK", "S", "WAIT", "CHR", "BEEP", "TONE", "ART", "PP", "RST"};
    for (const char *cutting : kCutting)
        if (name == cutting) return true;
    return false;
}

// The control sequence at `at` (an ESC): its length, and whether it cuts a chunk.
template <class Text>
size_t sequenceAt(Text &text, size_t at, bool &cuts) {
    cuts = false;
    size_t n = text.size(), i = at + 1;
    if (i >= n) return 1;
    char letter = upper(text[i]);
    char next = i + 1 < n ? text[i + 1] : '\0';
    if (letter == '\\') {
        size_t end = tagEnd(text, at);
        std::string name;
        for (size_t j = i + 1; j < end && text[j] != '\\' && text[j] != '='; ++j)
            if (!isBlank(text[j]) && text[j] != '\xA0') name += upper(text[j]);
        cuts = tagCuts(name);
        return end - at;
    }
    size_t length = 2;
    switch (letter) {
        case 'S':
            if (upper(next) == 'F' || upper(next) == 'M') length = 3;
            cuts = isDigit(length == 3 ? (i + 2 < n ? text[i + 2] : '\0') : next);
            break;
        case 'W': case 'M': case 'B': cuts = isDigit(next); break;
        case 'T': cuts = inSet(next, "0123456789abcdefABCDEF"); break;
        case 'A': cuts = upper(next) == 'F' || upper(next) == 'P'; break;
        case '%': cuts = (upper(next) >= 'A' && upper(next) <= 'Z'); break;
        case 'F': case 'E': cuts = true; break;
        default: break;
    }
    size_t end = at + length;
    while (end < n && isDigit(text[end])) end++;
    return end - at;
}

template <class Text>
bool endsWithSentenceMark(Text &text, size_t start, size_t end) {
    // Closing quotes and brackets may stand after the mark.
    while (end > start && (isBlank(text[end - 1]) || inSet(text[end - 1], "\"')]\x94\x92\xBB"))) end--;
    return end > start && inSet(text[end - 1], ".!?:;\x85");   // 0x85: the ellipsis character
}

// A flush code (ESC E) right before `end`, blanks between allowed.
template <class Text>
bool flushBefore(Text &text, size_t start, size_t end) {
    while (end > start && isBlank(text[end - 1])) end--;
    return end >= start + 2 && text[end - 2] == kEsc && upper(text[end - 1]) == 'E';
}

}  // namespace

const char *chunkEndName(ChunkEnd end) {
    switch (end) {
        case ChunkEnd::Sentence: return "sentence end";
        case ChunkEnd::BlankLine: return "blank line";
        case ChunkEnd::ReadMode: return "read mode";
        case ChunkEnd::Code: return "code";
        case ChunkEnd::LineEnd: return "line end";
        case ChunkEnd::Length: return "length limit";
        case ChunkEnd::EndOfText: return "end of text";
        default: return "unknown";
    }
}

const char *chunkEndKey(ChunkEnd end) {
    switch (end) {
        case ChunkEnd::Sentence: return "sentence";
        case ChunkEnd::BlankLine: return "blank-line";
        case ChunkEnd::ReadMode: return "read-mode";
        case ChunkEnd::Code: return "code";
        case ChunkEnd::LineEnd: return "line-end";
        case ChunkEnd::Length: return "length";
        case ChunkEnd::EndOfText: return "end-of-text";
        default: return "unknown";
    }
}

namespace {

template <class Text>
ChunkEnd chunkEndIn(Text &input, int32_t start, int32_t length, uint32_t summaryValue, const std::string &readMode) {
    // Beeps, tones, names, articulations and resets are chunks of their own.
    if ((summaryValue & 0xFF) != 0x01) return ChunkEnd::Code;
    size_t n = input.size();
    size_t from = start < 0 ? 0 : size_t(start) < n ? size_t(start) : n;
    size_t end = length < 0 ? from : from + size_t(length) < n ? from + size_t(length) : n;

    // What follows: blanks, and codes that do not cut, up to the next text or cutting code.
    size_t at = end;
    int lineEnds = 0;
    bool cuttingCode = false;
    while (at < n) {
        if (input[at] == '\n') {
            lineEnds++;
            at++;
        } else if (isBlank(input[at])) {
            at++;
        } else if (input[at] == kEsc) {
            bool cuts = false;
            size_t sequence = sequenceAt(input, at, cuts);
            if (cuts) {
                cuttingCode = true;
                break;
            }
            at += sequence;
        } else {
            break;
        }
    }
    // Line ends inside the chunk's own trailing blanks count too.
    for (size_t back = end; back > from && isBlank(input[back - 1]); --back)
        if (input[back - 1] == '\n') lineEnds++;

    if (!cuttingCode && at >= n) return ChunkEnd::EndOfText;
    if (readMode == "spell" || readMode == "word") return ChunkEnd::ReadMode;
    if (lineEnds >= 2) return ChunkEnd::BlankLine;
    // In terminator read mode the marks end nothing and a line end ends the chunk.
    if (readMode == "terminator" && lineEnds >= 1) return ChunkEnd::ReadMode;
    if (endsWithSentenceMark(input, from, end)) return ChunkEnd::Sentence;
    if (cuttingCode || flushBefore(input, from, end)) return ChunkEnd::Code;
    // The layout of the text ends a heading, or the line before a list item, at its line end.
    if (lineEnds == 1) return ChunkEnd::LineEnd;
    return ChunkEnd::Length;
}

}  // namespace

ChunkEnd chunkEnd(const std::string &input, int32_t start, int32_t length, uint32_t summaryValue,
                  const std::string &readMode) {
    return chunkEndIn(input, start, length, summaryValue, readMode);
}

ChunkEnd chunkEnd(TextView &input, int32_t start, int32_t length, uint32_t summaryValue, const std::string &readMode) {
    return chunkEndIn(input, start, length, summaryValue, readMode);
}
