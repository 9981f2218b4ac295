/* SPDX-License-Identifier: MIT */
// The lexicon sources are edited in UTF-8; the keys and names they hold are compared
// and spoken as Windows-1252, the code page of the text the module receives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Code points of well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF); false on the first malformed sequence.
bool decodeUtf8(const std::string &utf8, std::vector<uint32_t> &codePoints);

// The Windows-1252 byte of a character, or -1 for one the code page cannot write (the
// C1 controls among them, and the five byte values 0x81, 0x8D, 0x8F, 0x90, 0x9D it
// leaves undefined).
int windows1252Byte(uint32_t codePoint);

// The UTF-8 text as Windows-1252. On failure `bad` is the offending code point, or -1
// when the text is not UTF-8.
bool utf8ToWindows1252(const std::string &utf8, std::string &out, long &bad);

// Windows-1252 text as UTF-8, for showing converted bytes in comments and messages.
std::string windows1252ToUtf8(const std::string &bytes);
