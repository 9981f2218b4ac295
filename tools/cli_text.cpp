// SPDX-License-Identifier: MIT
#include "cli_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Converts the user's bytes to Windows-1252, cuts long input into pieces, finds lines and columns
// in it and reads lookup tables. Converted text can come with a file offset per byte, and the two
// must stay in step; whole-text calls add one more offset for the end, which expandEscNotation
// expects at the back. For input in pieces, safeCut picks the cut, convertPiece appends the
// conversion and carries line and column on in PieceState, and escNotationMayGoOn tells whether
// the cut has to move. Faults in the input are collected as messages with their place, and the
// work goes on.
const char kEscNotation[] = "<ESC>";
const char kLiteralEscNotation[] = "<<ESC>";

namespace {

std::string hexByte(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string codePointName(unsigned long codePoint) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04lX", codePoint);
    return text;
}

// A short quotation of the offending character, when it can be shown.
std::string quoted(unsigned long codePoint) {
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0)) return "";
    return " '" + utf8Encode(codePoint) + "'";
}

// Canonical composition of a starter and the marks after it: each decomposed fully, the
// marks put in canonical order, then composed as NFC composes them (a mark joins the
// starter unless a mark of the same or a higher class, or a starter, stands between).
std::vector<unsigned long> composed(const std::vector<unsigned long> &points) {
    std::vector<unsigned long> parts;
    for (unsigned long point : points) {
        unsigned long decomposition[4];
        size_t count = canonicalDecomposition(point, decomposition);
        if (count == 0) parts.push_back(point);
        else parts.insert(parts.end(), decomposition, decomposition + count);
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        int cls = canonicalCombiningClass(parts[i]);
        // An insertion sort that keeps marks of equal class in their order and stops at a starter,
        // whose class 0 is below that of a mark. A mark of class 220 behind one of 230 moves ahead
        // of it.
        for (size_t j = i; cls != 0 && j > 0; --j) {
            int before = canonicalCombiningClass(parts[j - 1]);
            if (before <= cls) break;
            std::swap(parts[j - 1], parts[j]);
        }
    }
    std::vector<unsigned long> out;
    size_t starter = std::string::npos;
    int lastClass = 0;
    for (unsigned long part : parts) {
        int cls = canonicalCombiningClass(part);
        // With nothing kept behind the starter lastClass is 0, so this case is told by position.
        // Otherwise a kept mark of class 230 blocks another of 230, while one of 220 lets it
        // through.
        bool adjacent = starter != std::string::npos && out.size() == starter + 1;
        if (starter != std::string::npos && (adjacent || (lastClass != 0 && lastClass < cls))) {
            if (unsigned long composite = canonicalComposite(out[starter], part)) {
                out[starter] = composite;
                // The code point has gone into the starter, so lastClass stays that of the last
                // one still in `out`.
                continue;
            }
        }
        if (cls == 0) starter = out.size();
        lastClass = cls;
        out.push_back(part);
    }
    return out;
}

// Appends the conversion of `bytes`, which start at `base` in the file (and, when `first`,
// at the file's start), going on from `state`'s line and column.
bool utf8ToWindows1252(const std::string &bytes, uint32_t base, bool first, PieceState &state, Unmappable policy,
                       std::string &out, std::vector<TextProblem> &problems, std::vector<TextProblem> &warnings,
                       std::vector<uint32_t> *offsets) {
    int &line = state.line, &column = state.column;
    size_t problemsBefore = problems.size();
    size_t at = 0;
    // A byte order mark yields no text and no column, so the first text byte then has offset 3.
    if (first && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
    // One character of the composed text, found at the current line and column.
    auto convert = [&](unsigned long codePoint) {
        int byte = windows1252Byte(codePoint);
        if (byte >= 0) {
            out += static_cast<char>(byte);
        } else if (policy == Unmappable::Stop) {
            // Nothing is appended, but the conversion goes on, so that one run can report several
            // such characters.
            problems.push_back({line, column, codePointName(codePoint) + quoted(codePoint) + " has no Windows-1252 form"});
        } else {
            // Without a nearest form, a blank: "?" would end a sentence, and be read as a question.
            const char *form = policy == Unmappable::Translit ? windows1252Transliteration(codePoint) : nullptr;
            // A known form may be empty: the character then vanishes and the warning says it was
            // left out. The question mark is written under a policy that is neither Stop nor
            // Translit.
            std::string replacement = form ? form : policy == Unmappable::Translit ? " " : "?";
            out += replacement;
            warnings.push_back({line, column, codePointName(codePoint) + quoted(codePoint) +
                                                  " has no Windows-1252 form; " +
                                                  (replacement.empty() ? std::string("left out")
                                                                       : "written as '" + utf8FromWindows1252(replacement) + "'")});
        }
    };
    std::vector<unsigned long> segment;
    out.reserve(out.size() + bytes.size());
    if (offsets) offsets->reserve(offsets->size() + bytes.size() + 1);
    while (at < bytes.size()) {
        // A run of ASCII goes across as it is; its last byte waits when a mark may follow it.
        size_t end = at;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80) end++;
        // 0xCC is the first lead byte of combining marks (U+0300 is CC 80). In `cafe` followed by
        // CC 81 the run is `caf`, and the e waits to be composed with its accent. If the run is
        // empty at position 0, end - 1 wraps to npos, hence the test below.
        size_t run = end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0xCC ? end - 1 : end;
        if (run > at && run != std::string::npos) {
            out.append(bytes, at, run - at);
            if (offsets) {
                size_t filled = offsets->size();
                offsets->resize(filled + (run - at));
                uint32_t *slot = offsets->data() + filled;
                for (size_t i = at; i < run; ++i) *slot++ = base + uint32_t(i);
            }
            const char *first = bytes.data() + at, *last = bytes.data() + run;
            const char *lineEnd = last;
            while (lineEnd > first && lineEnd[-1] != '\n') lineEnd--;
            if (lineEnd > first) {
                line += int(std::count(first, lineEnd, '\n'));
                column = 1 + int(last - lineEnd);
            } else {
                column += int(run - at);
            }
            at = run;
            continue;
        }
        unsigned long codePoint = 0;
        size_t length = utf8Decode(bytes, at, codePoint);
        size_t written = out.size();
        size_t characters = 1;
        // Reported whatever the policy is; no text is written for these bytes, yet they take one
        // column.
        if (length == 0) {
            problems.push_back({line, column, "invalid UTF-8 byte " + hexByte(static_cast<unsigned char>(bytes[at])) +
                                                  " (for a Windows-1252 file use --encoding windows-1252)"});
            // The continuation bytes behind a bad lead byte belong to the same mistake.
            length = 1;
            while (length < 4 && at + length < bytes.size() && (static_cast<unsigned char>(bytes[at + length]) & 0xC0) == 0x80)
                length++;
        } else if ((at + length == bytes.size() || static_cast<unsigned char>(bytes[at + length]) < 0xCC) &&
                   windows1252Byte(codePoint) >= 0) {
            // No mark starts below the byte 0xCC, and every Windows-1252 character is its own
            // composed form.
            convert(codePoint);
        } else {
            segment.assign(1, codePoint);
            unsigned long mark = 0;
            size_t markLength;
            while (at + length < bytes.size() && (markLength = utf8Decode(bytes, at + length, mark)) != 0 &&
                   canonicalCombiningClass(mark) != 0) {
                segment.push_back(mark);
                length += markLength;
            }
            // Columns count code points, not composed characters: an e with a separate accent
            // takes two, which agrees with linesAndColumns, where both lead bytes count.
            characters = segment.size();
            unsigned long unused[4];
            if (characters == 1 && canonicalDecomposition(codePoint, unused) == 0) convert(codePoint);
            else
                for (unsigned long point : composed(segment)) convert(point);
        }
        // One character may give several bytes or none, and the bytes it gives share its offset: a
        // character at offset 10 written as three letters adds 10, 10, 10.
        if (offsets) {
            if (out.size() - written == 1) offsets->push_back(base + uint32_t(at));
            else offsets->insert(offsets->end(), out.size() - written, base + uint32_t(at));
        }
        // A line end gets here when it was held back from an ASCII run because a byte of 0xCC or
        // more follows it.
        if (bytes[at] == '\n') {
            line++;
            column = 1;
        } else {
            column += int(characters);
        }
        at += length;
    }
    return problems.size() == problemsBefore;
}

// Compares the notation at `at` without regard to letter case.
bool notationAt(const std::string &text, size_t at, const char *notation) {
    size_t length = std::strlen(notation);
    if (at + length > text.size()) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[at + i];
        // Only the text is raised to capitals, so the notation passed in must already be in
        // capitals.
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != notation[i]) return false;
    }
    return true;
}

}  // namespace


bool toWindows1252(const std::string &bytes, InputEncoding encoding, std::string &out,
                   std::vector<TextProblem> &problems) {
    std::vector<TextProblem> warnings;
    return toWindows1252(bytes, encoding, Unmappable::Stop, out, problems, warnings, nullptr);
}

bool toWindows1252(const std::string &bytes, InputEncoding encoding, Unmappable policy, std::string &out,
                   std::vector<TextProblem> &problems, std::vector<TextProblem> &warnings,
                   std::vector<uint32_t> *offsets) {
    out.clear();
    if (offsets) offsets->clear();
    PieceState state;
    bool ok = convertPiece(bytes, 0, true, encoding, policy, state, out, problems, warnings, offsets);
    // One offset more than the text has bytes: the end of the input, for positions at the text's
    // end.
    if (offsets) offsets->push_back(uint32_t(bytes.size()));
    return ok;
}

bool convertPiece(const std::string &bytes, uint32_t base, bool first, InputEncoding encoding, Unmappable policy,
                  PieceState &state, std::string &out, std::vector<TextProblem> &problems,
                  std::vector<TextProblem> &warnings, std::vector<uint32_t> *offsets) {
    if (encoding == InputEncoding::Windows1252) {
        // These bytes are already in the module's encoding: they pass unchanged, nothing is
        // refused, and `state` keeps its line and column.
        out += bytes;
        if (offsets)
            for (size_t i = 0; i < bytes.size(); ++i) offsets->push_back(base + uint32_t(i));
        return true;
    }
    return utf8ToWindows1252(bytes, base, first, state, policy, out, problems, warnings, offsets);
}

// Searches from the end, so the piece is as long as it can be. In `ab` followed by an unfinished
// E2 82, neither of those two bytes can start a piece, so the cut is 1 and b goes with the next. A
// cut found lies above `from`, which leaves 0 free to mean that there is none.
size_t safeCut(const std::string &bytes, size_t from, InputEncoding encoding) {
    // A character takes in the marks after it, never a starter: a cut before a starter
    // changes nothing (a byte that is not a valid starter is never the first of a piece).
    for (size_t cut = bytes.size(); cut-- > from + 1;) {
        unsigned char byte = static_cast<unsigned char>(bytes[cut]);
        if (encoding == InputEncoding::Windows1252 || byte < 0x80) return cut;
        unsigned long codePoint = 0;
        if (byte >= 0xC2 && utf8Decode(bytes, cut, codePoint) != 0 && canonicalCombiningClass(codePoint) == 0)
            return cut;
    }
    return 0;
}

bool escNotationMayGoOn(const std::string &text) {
    // The longer form has six bytes, so an unfinished one has at most five at the end of the text.
    for (size_t at = text.size() > 5 ? text.size() - 5 : 0; at < text.size(); ++at) {
        if (text[at] != '<') continue;
        std::string rest = text.substr(at);
        for (char &c : rest)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        // A tail that is a beginning of either form counts, down to a single bracket. So does the
        // complete short form at the very end, which merely moves the cut.
        if (std::string(kEscNotation).compare(0, rest.size(), rest) == 0 ||
            std::string(kLiteralEscNotation).compare(0, rest.size(), rest) == 0)
            return true;
    }
    return false;
}

void lineAndColumn(const std::string &bytes, InputEncoding encoding, size_t offset, int &line, int &column) {
    std::pair<int, int> place = linesAndColumns(bytes, encoding, {offset})[0];
    line = place.first;
    column = place.second;
}

std::vector<std::pair<int, int>> linesAndColumns(const std::string &bytes, InputEncoding encoding,
                                                 const std::vector<size_t> &offsets) {
    std::vector<size_t> order(offsets.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Offsets are visited in ascending order, so one walk over the text serves them all; `index`
    // puts each place back where the caller's offset stood. For offsets 9 and 2, the 2 is counted
    // first but its place lands second.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return offsets[a] < offsets[b]; });
    std::vector<std::pair<int, int>> places(offsets.size());
    int line = 1, column = 1;
    size_t at = encoding == InputEncoding::Utf8 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (size_t index : order) {
        size_t target = std::min(offsets[index], bytes.size());
        // Whole lines first, by the line ends alone; then the columns of the last one.
        while (at < target) {
            const void *found = std::memchr(bytes.data() + at, '\n', target - at);
            if (found == nullptr) break;
            at = size_t(static_cast<const char *>(found) - bytes.data()) + 1;
            line++;
            column = 1;
        }
        if (encoding == InputEncoding::Windows1252) {
            column += int(target > at ? target - at : 0);
        } else {
            for (; at < target; ++at) column += (static_cast<unsigned char>(bytes[at]) & 0xC0) != 0x80;
        }
        // An offset inside the byte order mark lies before `at`, which must not step back.
        at = std::max(at, target);
        places[index] = {line, column};
    }
    return places;
}

std::string expandEscNotation(const std::string &text, std::vector<uint32_t> *offsets) {
    const size_t escLength = std::strlen(kEscNotation);
    const size_t literalLength = std::strlen(kLiteralEscNotation);
    // Only a '<' can start either form: the bytes between two of them go across as a run.
    size_t first = text.find('<');
    while (first != std::string::npos && !notationAt(text, first, kEscNotation) &&
           !notationAt(text, first, kLiteralEscNotation))
        first = text.find('<', first + 1);
    if (first == std::string::npos) return text;   // offsets stay as they are
    std::string out;
    std::vector<uint32_t> moved;
    out.reserve(text.size());
    if (offsets) moved.reserve(offsets->size());
    size_t at = 0;
    auto copyRun = [&](size_t end) {
        out.append(text, at, end - at);
        if (offsets) moved.insert(moved.end(), offsets->begin() + long(at), offsets->begin() + long(end));
        at = end;
    };
    while (at < text.size()) {
        size_t next = text.find('<', at);
        if (next == std::string::npos) next = text.size();
        copyRun(next);
        if (at == text.size()) break;
        uint32_t from = offsets ? (*offsets)[at] : 0;
        size_t written = out.size();
        if (notationAt(text, at, kLiteralEscNotation)) {
            // Copied from behind the first bracket, so the user's letter case survives; taking all
            // six bytes at once keeps the inner notation from becoming an ESC.
            out.append(text, at + 1, escLength);
            at += literalLength;
        } else if (notationAt(text, at, kEscNotation)) {
            out += '\x1B';
            at += escLength;
        } else {
            out += text[at++];
        }
        // What was written takes the offset of the notation's first bracket. For seven bytes with
        // the short form at offsets 1 to 5, the offsets 0 to 7 become 0, 1, 6 and 7.
        if (offsets) moved.insert(moved.end(), out.size() - written, from);
    }
    if (offsets) {
        moved.push_back(offsets->back());
        offsets->swap(moved);
    }
    return out;
}

bool parseLookupTable(const std::string &text, LookupTable &table, std::vector<TextProblem> &problems) {
    std::map<std::string, int> definedOn;
    size_t start = 0;
    int line = 0;
    while (start < text.size()) {
        line++;
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string entry = text.substr(start, end - start);
        start = end + 1;
        if (!entry.empty() && entry.back() == '\r') entry.pop_back();
        if (entry.empty() || entry[0] == '#') continue;
        size_t tab = entry.find('\t');
        if (tab == std::string::npos) {
            problems.push_back({line, 1, "no TAB between the word and its replacement"});
            continue;
        }
        // The first TAB divides the entry; further ones belong to the replacement, which may also
        // be empty.
        std::string key = entry.substr(0, tab), reply = entry.substr(tab + 1);
        if (key.empty()) {
            problems.push_back({line, 1, "the word before the TAB is empty"});
        } else if (key.size() > kMaxKeyLength) {
            problems.push_back({line, 1, "the word is longer than " + std::to_string(kMaxKeyLength) +
                                             " bytes; the module never looks such words up"});
        } else if (reply.size() > kMaxReplyLength) {
            // A TAB at index 4 puts the replacement at index 5, which is column 6.
            problems.push_back({line, int(tab) + 2, "the replacement is longer than " +
                                                        std::to_string(kMaxReplyLength) + " bytes"});
        } else if (definedOn.count(key)) {
            problems.push_back({line, 1, "'" + utf8FromWindows1252(key) + "' is already defined on line " +
                                             std::to_string(definedOn[key])});
        } else {
            // The first definition stands, and lines refused above do not count as definitions.
            definedOn[key] = line;
            table[key] = reply;
        }
    }
    // Messages already in the list on entry also make this false; valid entries are in the table
    // all the same.
    return problems.empty();
}
