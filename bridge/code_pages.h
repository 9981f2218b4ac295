// The three code pages the bridge stands between: UTF-8 on the SSML side, Windows-1252 on
// the module's input, code page 437 on its output, and the module's own conversion from
// the second to the third, needed to see which output bytes stand for which input
// characters.
#pragma once

#include <cstddef>
#include <string>

// One code point as UTF-8.
std::string utf8Encode(unsigned long codePoint);

// One UTF-8 sequence read strictly; returns its length, or 0 when the bytes at `at` are
// not valid UTF-8.
size_t utf8Decode(const std::string &bytes, size_t at, unsigned long &codePoint);

// The code point of a Windows-1252 byte (the five unassigned bytes stand for the C1
// control of the same value), and the byte of a code point, or -1 when there is none.
unsigned long codePointOfWindows1252(unsigned char byte);
int windows1252Byte(unsigned long codePoint);
std::string utf8FromWindows1252(const std::string &text);

// The code point of a code page 437 byte; bytes below 0x80 stand for themselves.
unsigned long cp437CodePoint(unsigned char byte);

// What the module's conversion makes of one Windows-1252 input byte, in code page 437:
// `inRegion` is the form inside alternate and verbatim regions (the table alone), else the
// form with the expansions and blanks ("EUR" for the euro sign, "ss" for the sharp s, a
// space for control bytes and graphics).
std::string moduleForm(unsigned char byte, bool inRegion);
