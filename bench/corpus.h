/* SPDX-License-Identifier: MIT */
// The texts the benchmarks feed: a Spanish corpus assembled at run time from the Spanish
// manual pages installed on the machine (nothing large lives in the repository), and
// texts derived from it: cut or repeated to an exact size, dense with control codes, or
// generated on the fly for the hostile cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where the Spanish manual pages of Debian's manpages-es package live.
constexpr const char *kManualPageRoot = "/usr/share/man/es";

struct Corpus {
    std::string text;        // Windows-1252, roff markup stripped, pages one after another
    size_t pages = 0;        // manual pages read
    size_t utf8Bytes = 0;    // their size decompressed, before stripping
};

// Reads every *.gz below `root` in sorted path order. An empty text when there is none.
Corpus assembleCorpus(const char *root = kManualPageRoot);

// Roff source (UTF-8) to plain text (UTF-8): requests dropped, macro arguments kept,
// paragraph macros turned into blank lines, inline escapes removed or replaced.
std::string stripRoff(const std::string &roff);

// UTF-8 to Windows-1252; characters it lacks become '?', and so do malformed sequences.
// Controls other than TAB and LF are dropped, so no ESC can come from the corpus.
std::string utf8ToWindows1252(const std::string &utf8);

// Windows-1252 to UTF-16, one unit per byte (every Windows-1252 character is in the BMP).
std::u16string windows1252ToUtf16(const std::string &text);

// The corpus repeated and cut to exactly `size` bytes.
std::string textOfSize(const std::string &corpus, size_t size);

// The same text with a control code or tag after every few words (ESC R5, ESC \Pau=200\,
// ESC N42, ...), chosen by a fixed pseudo-random sequence so every run sees the same bytes.
std::string withDenseCodes(const std::string &text);

// The escape sequences withDenseCodes inserts, in the order it cycles through them.
const std::vector<std::string> &denseCodes();

// A text that exists only as a rule: prefix, then `bodyBytes` bytes of `unit` repeated
// (cut where the count ends), then suffix. Read piece by piece without being built.
struct GeneratedText {
    std::string prefix;
    std::string unit;
    uint64_t bodyBytes = 0;
    std::string suffix;

    uint64_t size() const { return prefix.size() + bodyBytes + suffix.size(); }
    // Copies up to `room` bytes from `offset` on; returns how many.
    size_t read(uint64_t offset, char *buffer, size_t room) const;
};

// A text held in memory, as a GeneratedText of a prefix alone.
GeneratedText literalText(std::string text);

// One word without a blank of `bodyBytes` letters (with ñ and the accented vowels) between
// "Inicio " and " fin.": the scanner's longest token, cut by every read and pause.
GeneratedText longWord(uint64_t bodyBytes);
