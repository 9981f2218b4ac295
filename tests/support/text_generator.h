/* SPDX-License-Identifier: MIT */
// Generated texts for property tests: words, sentence marks, abbreviations, commas, blank
// lines, CR LF, every code and tag, regions, read modes, pauses in the input and words the
// host's look-up replaces by replies of other lengths. Each text comes with what the host
// must receive for it, worked out from how the text was put together, not from the module.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct GeneratedCode {
    uint32_t at;       // input offset of its ESC
    int32_t tagType;   // the host tag it gives: 8, 16, 32, 128, or 1 for a summary
    int32_t kind;      // for a summary: the kind in its byte 0 (2, 0x10, 0x20, 0x40, 0x80)
};

struct GeneratedText {
    std::string bytes;                     // Windows-1252 with ESC sequences
    std::vector<GeneratedCode> codes;      // every code that gives a tag of its own
    std::string letters;                   // the ASCII letters and digits the text chunks must carry, in order
    bool lettersKnown = true;              // false when spell mode renames the characters
    int quotes = 0, partsOfSpeech = 0, pValues = 0;   // control sequences that must each arrive once
    std::vector<size_t> pauses;            // input offsets where the host pauses ("no text for now")
};

// The words the generated host's look-up knows, with their replies: longer, shorter and
// empty.
const std::map<std::string, std::string> &generatedLookups();

// The text for one seed. Same seed, same text, on every platform.
GeneratedText generateText(uint64_t seed, size_t approximateLength);
// The text that `choices` pick (a fuzz target's input), up to about `longest` bytes.
GeneratedText generateTextFrom(const uint8_t *choices, size_t size, size_t longest);

// Runs the text through the module as a host does (the look-up answering
// generatedLookups(), the tag mask 65535, the read mode given, the input pausing where the
// text says) and returns the first property the messages break, or an empty string: every
// code gives exactly one host tag of its kind whose input span starts at its ESC, and no
// tag of those kinds comes from elsewhere; the letters and digits arrive in the text chunks
// once and in order; every quote, part-of-speech and P-value sequence arrives once; no two
// chunks' input spans overlap and none leaves the text; every chunk fits the buffer; the
// host gets back all its memory and sees no misuse.
std::string checkGeneratedText(const GeneratedText &text, const char *readMode);

// The same run with the host refusing one allocation: the nth allocation or reallocation
// (`tag` false) or the nth tag. Every run either reports a failure (a -3 or -8) or gives
// the messages of the clean run, and every VM_OK's tags start with its summary and lie
// inside its chunk; the host gets back all its memory. The first broken property, or an
// empty string. `allocations`, when given, receives how many allocations (or tags) the
// clean run made.
std::string checkRefusedAllocation(const GeneratedText &text, const char *readMode, int nth, bool tag,
                                   int *allocations = nullptr);

// The ASCII letters and digits of `bytes` (code page 437 chunk text) outside the engine's
// control sequences.
std::string lettersOf(const std::string &bytes);
