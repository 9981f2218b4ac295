/* SPDX-License-Identifier: MIT */
// The three code pages a host of the module stands between: UTF-8 on the user's side,
// Windows-1252 on the module's input, code page 437 on its output. velmora-cli and the
// bridge both show text in all three.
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

// The code page 437 byte of a code point, or -1 when the code page has none.
int cp437Byte(unsigned long codePoint);
