// SPDX-License-Identifier: MIT
#include "corpus.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// Gives an empty string when the file cannot be opened, and assembleCorpus then skips the page. A
// read error ends the loop like the end of the file does, so whatever came before it is kept.
std::string readGzip(const std::string &path) {
    std::string out;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return out;
    char buffer[65536];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
    gzclose(file);
    return out;
}

bool startsWith(const std::string &s, const char *prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// The request or macro name of a control line (".SH foo" gives "SH").
std::string requestName(const std::string &line) {
    // Starts past the control character; blanks after it are allowed, so ".  SH foo" also gives
    // "SH". A lone "." gives an empty name, which matches no list.
    size_t i = 1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    return line.substr(start, i - start);
}

std::string requestArguments(const std::string &line) {
    size_t i = 1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::string args;
    for (; i < line.size(); ++i)
        if (line[i] != '"') args += line[i];
    return args;
}

// Macros whose arguments are running text (font changes, headings, tagged paragraphs).
bool keepsArguments(const std::string &name) {
    // SH, SS, TP and IP are in the paragraph list too, so stripRoff first adds the blank line and
    // then their text.
    static const char *const kText[] = {"SH", "SS", "B",  "I",  "BR", "RB", "IR", "RI", "BI",
                                        "IB", "SM", "SB", "IP", "TP", "UR", "MT", "OP", "Nm"};
    for (const char *k : kText)
        if (name == k) return true;
    return false;
}

// Macros that start a paragraph: they become a blank line.
bool breaksParagraph(const std::string &name) {
    static const char *const kBreaks[] = {"PP", "LP", "P", "sp", "SH", "SS", "TP", "IP", "HP"};
    for (const char *k : kBreaks)
        if (name == k) return true;
    return false;
}

// Named characters of roff (\(xx and \[xx]) that occur in the pages.
const char *namedCharacter(const std::string &name) {
    struct Named { const char *name, *utf8; };
    static const Named kNamed[] = {
        {"em", "\xE2\x80\x94"}, {"en", "\xE2\x80\x93"}, {"aq", "'"},  {"dq", "\""},  {"lq", "\xE2\x80\x9C"},
        {"rq", "\xE2\x80\x9D"}, {"oq", "\xE2\x80\x98"}, {"cq", "\xE2\x80\x99"}, {"bu", "\xE2\x80\xA2"},
        {"co", "\xC2\xA9"},     {"rg", "\xC2\xAE"},     {"hy", "-"},  {"mi", "-"},   {"pl", "+"},
        {"lB", "["},            {"rB", "]"},            {"lC", "{"},  {"rC", "}"},   {"ti", "~"},
        {"ha", "^"},            {"rs", "\\"},           {"ga", "`"},  {"Fo", "\xC2\xAB"}, {"Fc", "\xC2\xBB"},
        {"<=", "<="},           {">=", ">="},           {"mu", "x"},  {"de", "\xC2\xB0"}, {"ba", "|"},
    };
    for (const Named &n : kNamed)
        if (name == n.name) return n.utf8;
    return "";
}

// Inline escapes of one text line.
std::string stripEscapes(const std::string &line) {
    std::string out;
    // Each escape must leave i on the last character it used up, because the loop's ++i then moves
    // to the next. A backslash that ends the line has nothing to escape and is copied.
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c != '\\' || i + 1 >= line.size()) {
            out += c;
            continue;
        }
        char e = line[++i];
        switch (e) {
        case '"': return out;                      // comment to the end of the line
        case 'f':                                  // font: \fB, \f(CW, \f[B]
            // i stands on the f. For "\f(CW" adding 3 puts it on the W, for "\fB" adding 1 puts it
            // on the B; a bracket that is never closed uses up the rest of the line.
            if (i + 1 < line.size() && line[i + 1] == '(') i += 3;
            else if (i + 1 < line.size() && line[i + 1] == '[') i = line.find(']', i) == std::string::npos ? line.size() : line.find(']', i);
            else i += 1;
            break;
        case 's':                                  // size: \s0, \s-1, \s+2
            if (i + 1 < line.size() && (line[i + 1] == '-' || line[i + 1] == '+')) ++i;
            while (i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9') ++i;
            break;
        case '(':
            if (i + 2 < line.size()) out += namedCharacter(line.substr(i + 1, 2));
            i += 2;
            break;
        case '[': {
            size_t close = line.find(']', i);
            if (close == std::string::npos) close = line.size();
            out += namedCharacter(line.substr(i + 1, close - i - 1));
            i = close;
            break;
        }
        case '*':                                  // string: \*(xx, \*[name], \*x
            if (i + 1 < line.size() && line[i + 1] == '(') i += 3;
            else if (i + 1 < line.size() && line[i + 1] == '[') i = line.find(']', i) == std::string::npos ? line.size() : line.find(']', i);
            else i += 1;
            break;
        case '-': out += '-'; break;
        case 'e': case '\\': out += '\\'; break;
        case '~': case '0': case ' ': out += ' '; break;
        case '&': case '|': case '^': case 'c': case ':': case '%': case ',': case '/': break;
        // An unlisted escape gives its own character, so "\." gives ".".
        default: out += e; break;
        }
    }
    return out;
}

// Windows-1252 bytes 80-9F and the code points they stand for (0: unassigned).
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

char windows1252Of(uint32_t code) {
    if (code < 0x80) return char(code);
    if (code >= 0xA0 && code <= 0xFF) return char(code);
    // The zeros of unassigned bytes cannot match, since code 0 has returned above. U+2019 is found
    // at index 18 and gives byte 92 hex. Code points 80 to 9F hex are not in the table and end as
    // '?'.
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == code) return char(0x80 + i);
    return '?';
}

}  // namespace

std::string stripRoff(const std::string &roff) {
    std::string out;
    size_t pos = 0;
    bool skippingDefinition = false;   // inside .de ... ..
    while (pos < roff.size()) {
        size_t end = roff.find('\n', pos);
        if (end == std::string::npos) end = roff.size();
        std::string line = roff.substr(pos, end - pos);
        pos = end + 1;
        if (skippingDefinition) {
            if (startsWith(line, "..")) skippingDefinition = false;
            continue;
        }
        if (line.empty()) {
            out += '\n';
            continue;
        }
        if (line[0] == '.' || line[0] == '\'') {
            std::string name = requestName(line);
            // Both requests open a block that runs to a line beginning with "..", and everything
            // up to and including that line is dropped.
            if (name == "de" || name == "ig") {
                skippingDefinition = true;
                continue;
            }
            // Adds a newline only when the text does not yet end in a blank line, and never at its
            // start. So .PP followed by .SH leaves one blank line, not two.
            if (breaksParagraph(name) && !out.empty() && out.back() == '\n' &&
                (out.size() < 2 || out[out.size() - 2] != '\n'))
                out += '\n';
            if (keepsArguments(name)) {
                std::string args = stripEscapes(requestArguments(line));
                if (!args.empty()) out += args + '\n';
            }
            continue;
        }
        out += stripEscapes(line);
        out += '\n';
    }
    return out;
}

std::string utf8ToWindows1252(const std::string &utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto *s = reinterpret_cast<const unsigned char *>(utf8.data());
    size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        uint32_t code;
        size_t length;
        // The lead byte gives the length and the top bits. The euro sign E2 82 AC starts with code
        // 2, the loop below makes it 20AC hex, and windows1252Of turns that into byte 80 hex.
        if (c < 0x80) code = c, length = 1;
        else if ((c & 0xE0) == 0xC0) code = c & 0x1F, length = 2;
        else if ((c & 0xF0) == 0xE0) code = c & 0x0F, length = 3;
        else if ((c & 0xF8) == 0xF0) code = c & 0x07, length = 4;
        else {
            out += '?';
            ++i;
            continue;
        }
        if (i + length > n) {
            out += '?';
            break;
        }
        bool valid = true;
        for (size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        // Only the lead byte is given up, so valid characters right behind it are still read: E2
        // 41 42 gives "?AB".
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        i += length;
        // Drops control characters except tab and newline. ESC goes too, so the corpus text holds
        // no control codes until withDenseCodes adds them.
        if (code < 0x20 && code != '\t' && code != '\n') continue;
        if (code == 0x7F) continue;
        out += windows1252Of(code);
    }
    return out;
}

// One unit comes out for each byte, so positions are the same in both texts. Bytes from A0 hex up
// equal their code point; an unassigned one such as 81 hex becomes U+FFFD.
std::u16string windows1252ToUtf16(const std::string &text) {
    std::u16string out(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        uint16_t code = b;
        if (b >= 0x80 && b < 0xA0) code = kHighControls[b - 0x80] ? kHighControls[b - 0x80] : uint16_t(0xFFFD);
        out[i] = char16_t(code);
    }
    return out;
}

Corpus assembleCorpus(const char *root) {
    Corpus corpus;
    std::vector<std::string> paths;
    std::error_code error;
    // With the error code, a missing root gives an empty corpus instead of an exception, and a
    // failed step ends the walk with the paths found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file() && it->path().extension() == ".gz") paths.push_back(it->path().string());
    // The order of a directory walk is unspecified; sorting makes the same files give the same
    // text on every run.
    std::sort(paths.begin(), paths.end());
    std::string text;
    for (const std::string &path : paths) {
        std::string roff = readGzip(path);
        if (roff.empty()) continue;
        corpus.utf8Bytes += roff.size();
        corpus.pages++;
        text += stripRoff(roff);
        text += '\n';
    }
    corpus.text = utf8ToWindows1252(text);
    return corpus;
}

// Repeats the corpus and cuts the last copy: 10 bytes stretched to 25 go in as 10, 10 and 5. An
// empty corpus returns early, since appending nothing would never reach the size.
std::string textOfSize(const std::string &corpus, size_t size) {
    std::string out;
    if (corpus.empty()) return out;
    out.reserve(size);
    while (out.size() < size) out.append(corpus, 0, std::min(corpus.size(), size - out.size()));
    return out;
}

const std::vector<std::string> &denseCodes() {
    // "\x1B" and "B1" are separate literals because a hex escape takes every hex digit that
    // follows, and B and 1 both are.
    static const std::vector<std::string> kCodes = {
        "\x1BR5",          "\x1B\\Pau=200\\", "\x1BN42",        "\x1B\\Rate=150\\", "\x1BV80",
        "\x1B\\Mrk=7\\",   "\x1BP3",          "\x1B\\Vol=90\\", "\x1BS2",           "\x1B\\Pit=110\\",
        "\x1B" "B1",          "\x1B\\Wait=10\\", "\x1BTa",         "\x1B\\Spk=F1\\",   "\x1B@N",
    };
    return kCodes;
}

// Puts one code after every 2 to 5 spaces and goes round the list in order. Only the space
// character counts, not a newline.
std::string withDenseCodes(const std::string &text) {
    const auto &codes = denseCodes();
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    // The fixed seed puts the codes at the same places in every run. The first draw is 21468, and
    // 21468 % 4 is 0, so the first code follows the second space.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    uint32_t wordsLeft = 2 + next() % 4;
    size_t code = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == ' ' && --wordsLeft == 0) {
            out += codes[code];
            code = (code + 1) % codes.size();
            wordsLeft = 2 + next() % 4;
        }
    }
    return out;
}

// The text is never built whole: it is the prefix, then unit repeated over bodyBytes, then the
// suffix. Each pass copies up to the end of one piece and the loop goes on in the next, so a read
// comes back short only at the end of the text.
size_t GeneratedText::read(uint64_t offset, char *buffer, size_t room) const {
    size_t done = 0;
    while (done < room && offset < size()) {
        size_t n;
        if (offset < prefix.size()) {
            n = std::min<uint64_t>(room - done, prefix.size() - offset);
            std::memcpy(buffer + done, prefix.data() + offset, n);
        } else if (offset < prefix.size() + bodyBytes) {
            uint64_t inBody = offset - prefix.size();
            // With longWord's 7-byte prefix and 32-byte unit, offset 50 is body byte 43 and unit
            // byte 11, so at most 21 bytes are copied before the unit starts over.
            size_t inUnit = size_t(inBody % unit.size());
            n = std::min<uint64_t>({room - done, unit.size() - inUnit, bodyBytes - inBody});
            std::memcpy(buffer + done, unit.data() + inUnit, n);
        } else {
            uint64_t inSuffix = offset - prefix.size() - bodyBytes;
            n = std::min<uint64_t>(room - done, suffix.size() - inSuffix);
            std::memcpy(buffer + done, suffix.data() + inSuffix, n);
        }
        done += n;
        offset += n;
    }
    return done;
}

GeneratedText literalText(std::string text) {
    GeneratedText g;
    g.prefix = std::move(text);
    return g;
}

// Between the two spaces stands a single word of bodyBytes characters, written as Windows-1252
// bytes. The body may end inside a unit, so its length need not be a multiple of 32.
GeneratedText longWord(uint64_t bodyBytes) {
    GeneratedText t;
    t.prefix = "Inicio ";
    t.unit = "abcdefghijklmn\xF1opqrstuvwxyz\xE1\xE9\xED\xF3\xFA";
    t.bodyBytes = bodyBytes;
    t.suffix = " fin.\n";
    return t;
}
