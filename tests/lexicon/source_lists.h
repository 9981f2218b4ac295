/* SPDX-License-Identifier: MIT */
// The lexicon source lists as the tests read them: each key or character with its line,
// converted to Windows-1252 the way the module meets it in text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SourceKey {
    int line;
    std::string text;    // as written (UTF-8)
    std::string bytes;   // Windows-1252
    std::string flags;   // as written after the TAB: "case", "end", "case end" or ""
};

struct SourceName {
    int line;
    std::string character;   // as written: one character or U+XXXX
    uint8_t byte;            // its Windows-1252 code
    std::string name;        // Windows-1252
};

// Empty when a file cannot be read; the callers assert on the size.
std::vector<SourceKey> readAbbreviationSource();
std::vector<SourceName> readCharacterNameSource();

// A text file of the tree (data lists, generated tables), or "" if it cannot be read.
std::string readWholeFile(const std::string &path);
