/* SPDX-License-Identifier: MIT */
// The text side of velmora-cli: turning the user's file into the Windows-1252 bytes that
// the module reads, the ESC notation, and the word look-up file. Nothing here touches the
// module, so it is tested on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "code_pages.h"

enum class InputEncoding { Utf8, Windows1252 };

// What becomes of a character that Windows-1252 cannot hold.
enum class Unmappable {
    Stop,       // the text is refused, every such character reported
    Replace,    // written as ?, with a warning
    Translit,   // written as its nearest Windows-1252 form (ICU's), or ?, with a warning
};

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
// The same under a policy for the characters that Windows-1252 cannot hold: with Replace and
// Translit each one becomes a warning (and the text goes on) instead of a problem. When
// `offsets` is given it receives, for every byte of `out`, the offset in `bytes` of the
// character it came from, and one more entry, bytes.size().
bool toWindows1252(const std::string &bytes, InputEncoding encoding, Unmappable policy, std::string &out,
                   std::vector<TextProblem> &problems, std::vector<TextProblem> &warnings,
                   std::vector<uint32_t> *offsets);

// A long file converted piece by piece: the line and column where the next piece starts.
struct PieceState {
    int line = 1;
    int column = 1;
};
// Appends the conversion of one piece of a file that starts at `base` in it (and, when
// `first`, at its start: a byte-order mark is skipped there) to `out`, and the offsets of
// its bytes to `offsets`, without the end entry; the problems and warnings are appended too.
// Pieces cut where safeCut says convert, one after the other, as the whole file does.
bool convertPiece(const std::string &bytes, uint32_t base, bool first, InputEncoding encoding, Unmappable policy,
                  PieceState &state, std::string &out, std::vector<TextProblem> &problems,
                  std::vector<TextProblem> &warnings, std::vector<uint32_t> *offsets);
// The last place after `from` where `bytes` may be cut into pieces (the byte there is the
// next piece's first), or 0 when there is none.
size_t safeCut(const std::string &bytes, size_t from, InputEncoding encoding);
// Whether a converted piece ends in what may be the start of an <ESC> or <<ESC> notation:
// pieces that do not expand as the whole does.
bool escNotationMayGoOn(const std::string &text);

// The nearest Windows-1252 form of a code point that the code page lacks, as ICU's
// transforms give it (compatibility forms, accents off, Latin-ASCII), or null when there is
// none. The table behind it is written at build time by velmora_translit_table.
const char *windows1252Transliteration(unsigned long codePoint);

// What canonical composition (NFC) needs, from the same table: a code point's canonical
// combining class (0 for a starter), its full canonical decomposition (up to four code
// points, 0 parts when it has none; Hangul syllables are left to the caller), and the
// character a pair composes to (0 when none).
int canonicalCombiningClass(unsigned long codePoint);
size_t canonicalDecomposition(unsigned long codePoint, unsigned long parts[4]);
unsigned long canonicalComposite(unsigned long first, unsigned long second);

// Line and column (from 1) of a byte offset in the user's file: columns count characters
// (code points for UTF-8, bytes for Windows-1252), as in TextProblem.
void lineAndColumn(const std::string &bytes, InputEncoding encoding, size_t offset, int &line, int &column);
// The same for many offsets, in any order, in one pass over the file: the place of
// offsets[i] is places[i] (line in first, column in second).
std::vector<std::pair<int, int>> linesAndColumns(const std::string &bytes, InputEncoding encoding,
                                                 const std::vector<size_t> &offsets);

// The ESC notation of text files for velmora-cli: the five characters <ESC> stand for the
// byte ESC (0x1B), and <<ESC> stands for the five characters <ESC> themselves, both in any
// letter case (<esc>, <<Esc> gives <Esc>). Nothing else is special; a raw ESC byte passes
// through as it is. When `offsets` is given, it holds an offset for every byte of `text`
// and one for its end, and is replaced by the offsets of the result's bytes (and its end).
extern const char kEscNotation[];          // "<ESC>"
extern const char kLiteralEscNotation[];   // "<<ESC>"
std::string expandEscNotation(const std::string &text, std::vector<uint32_t> *offsets = nullptr);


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
