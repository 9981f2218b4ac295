// The text side of velmora-cli: turning the user's file into the Windows-1252 bytes that
// the module reads, the ESC notation, and the word look-up file. Nothing here touches the
// module, so it is tested on its own.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

enum class InputEncoding { Utf8, Windows1252 };

// A place in the user's file that stops the run: line and column count from 1, columns in
// characters (code points for UTF-8, bytes for Windows-1252).
struct TextProblem {
    int line;
    int column;
    std::string what;
};

// Converts the file's bytes to Windows-1252. UTF-8 input must be valid, and every character
// must have a Windows-1252 byte; each one that does not is reported, none is dropped or
// replaced, and the result is then false. A leading byte-order mark is skipped. The five
// code points U+0081, U+008D, U+008F, U+0090 and U+009D stand for the bytes of the same
// value, which Windows-1252 leaves unassigned. Windows-1252 input is taken as it is.
bool toWindows1252(const std::string &bytes, InputEncoding encoding, std::string &out,
                   std::vector<TextProblem> &problems);

// The ESC notation of text files for velmora-cli: the five characters <ESC> stand for the
// byte ESC (0x1B), and <<ESC> stands for the five characters <ESC> themselves. Nothing else
// is special; a raw ESC byte passes through as it is.
extern const char kEscNotation[];          // "<ESC>"
extern const char kLiteralEscNotation[];   // "<<ESC>"
std::string expandEscNotation(const std::string &text);

// The bytes of a Windows-1252 text as UTF-8, for messages and the look-up trace.
std::string windows1252ToUtf8(const std::string &text);
// One code point as UTF-8.
std::string utf8Of(unsigned long codePoint);

// The host's word look-up table: Windows-1252 key to Windows-1252 replacement.
using LookupTable = std::map<std::string, std::string>;

// Replies longer than this are refused: the module puts the bytes that a variant of the
// word left out around the reply, in an area of 1024 bytes.
constexpr size_t kMaxReplyLength = 512;
// The module never looks up words longer than this.
constexpr size_t kMaxKeyLength = 256;

// Reads a look-up file already converted to Windows-1252: one entry per line, the word, a
// TAB, the replacement (the rest of the line, taken as written). Empty lines and lines that
// begin with # are skipped; a CR before the line end is dropped. Reports every bad line.
bool parseLookupTable(const std::string &text, LookupTable &table, std::vector<TextProblem> &problems);
