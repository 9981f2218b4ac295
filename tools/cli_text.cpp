#include "cli_text.h"

#include <cstdio>
#include <cstring>

const char kEscNotation[] = "<ESC>";
const char kLiteralEscNotation[] = "<<ESC>";

namespace {

// Windows-1252 bytes 0x80 to 0x9F as code points. The five bytes that the code page leaves
// unassigned map to the C1 control of the same value, as Windows itself converts them, so
// that every byte has exactly one code point and back.
const unsigned short kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,   // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,   // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,   // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};  // 98-9F

unsigned long codePointOf(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : byte;
}

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int windows1252Of(unsigned long codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return int(codePoint);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == codePoint) return 0x80 + i;
    return -1;
}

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

// One UTF-8 sequence read strictly: no overlong forms, no surrogates, nothing above
// U+10FFFF. Returns its length, or 0 when the bytes at `at` are not valid UTF-8.
size_t decodeUtf8(const std::string &bytes, size_t at, unsigned long &codePoint) {
    unsigned char lead = static_cast<unsigned char>(bytes[at]);
    size_t length;
    unsigned long minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = static_cast<unsigned char>(bytes[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

// A short quotation of the offending character, when it can be shown.
std::string quoted(unsigned long codePoint) {
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0)) return "";
    return " '" + utf8Of(codePoint) + "'";
}

bool utf8ToWindows1252(const std::string &bytes, Unmappable policy, std::string &out,
                       std::vector<TextProblem> &problems, std::vector<TextProblem> &warnings,
                       std::vector<uint32_t> *offsets) {
    int line = 1, column = 1;
    size_t at = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
    while (at < bytes.size()) {
        unsigned long codePoint = 0;
        size_t length = decodeUtf8(bytes, at, codePoint);
        size_t written = out.size();
        if (length == 0) {
            problems.push_back({line, column, "invalid UTF-8 byte " + hexByte(static_cast<unsigned char>(bytes[at])) +
                                                  " (for a Windows-1252 file use --encoding windows-1252)"});
            // The continuation bytes behind a bad lead byte belong to the same mistake.
            length = 1;
            while (length < 4 && at + length < bytes.size() && (static_cast<unsigned char>(bytes[at + length]) & 0xC0) == 0x80)
                length++;
        } else {
            int byte = windows1252Of(codePoint);
            if (byte >= 0) {
                out += static_cast<char>(byte);
            } else if (policy == Unmappable::Stop) {
                problems.push_back({line, column, codePointName(codePoint) + quoted(codePoint) +
                                                      " has no Windows-1252 form"});
            } else {
                const char *form = policy == Unmappable::Translit ? windows1252Transliteration(codePoint) : nullptr;
                std::string replacement = form ? form : "?";
                out += replacement;
                warnings.push_back({line, column, codePointName(codePoint) + quoted(codePoint) +
                                                      " has no Windows-1252 form; written as '" +
                                                      windows1252ToUtf8(replacement) + "'"});
            }
        }
        if (offsets) offsets->insert(offsets->end(), out.size() - written, uint32_t(at));
        if (bytes[at] == '\n') {
            line++;
            column = 1;
        } else {
            column++;
        }
        at += length;
    }
    if (offsets) offsets->push_back(uint32_t(bytes.size()));
    return problems.empty();
}

// Compares the notation at `at` without regard to letter case.
bool notationAt(const std::string &text, size_t at, const char *notation) {
    size_t length = std::strlen(notation);
    if (at + length > text.size()) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[at + i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != notation[i]) return false;
    }
    return true;
}

}  // namespace

std::string utf8Of(unsigned long codePoint) {
    std::string text;
    if (codePoint < 0x80) {
        text += char(codePoint);
    } else if (codePoint < 0x800) {
        text += char(0xC0 | (codePoint >> 6));
        text += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += char(0xE0 | (codePoint >> 12));
        text += char(0x80 | ((codePoint >> 6) & 0x3F));
        text += char(0x80 | (codePoint & 0x3F));
    } else {
        text += char(0xF0 | (codePoint >> 18));
        text += char(0x80 | ((codePoint >> 12) & 0x3F));
        text += char(0x80 | ((codePoint >> 6) & 0x3F));
        text += char(0x80 | (codePoint & 0x3F));
    }
    return text;
}

unsigned long windows1252CodePoint(unsigned char byte) { return codePointOf(byte); }

std::string windows1252ToUtf8(const std::string &text) {
    std::string utf8;
    for (char c : text) utf8 += utf8Of(codePointOf(static_cast<unsigned char>(c)));
    return utf8;
}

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
    if (encoding == InputEncoding::Windows1252) {
        out = bytes;
        if (offsets)
            for (size_t i = 0; i <= bytes.size(); ++i) offsets->push_back(uint32_t(i));
        return true;
    }
    return utf8ToWindows1252(bytes, policy, out, problems, warnings, offsets);
}

void lineAndColumn(const std::string &bytes, InputEncoding encoding, size_t offset, int &line, int &column) {
    line = column = 1;
    size_t at = encoding == InputEncoding::Utf8 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (; at < offset && at < bytes.size(); ++at) {
        unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (byte == '\n') {
            line++;
            column = 1;
        } else if (encoding == InputEncoding::Windows1252 || (byte & 0xC0) != 0x80) {
            column++;
        }
    }
}

std::string expandEscNotation(const std::string &text, std::vector<uint32_t> *offsets) {
    const size_t escLength = std::strlen(kEscNotation);
    const size_t literalLength = std::strlen(kLiteralEscNotation);
    std::string out;
    std::vector<uint32_t> moved;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        uint32_t from = offsets ? (*offsets)[at] : 0;
        size_t written = out.size();
        if (notationAt(text, at, kLiteralEscNotation)) {
            out += text.substr(at + 1, escLength);
            at += literalLength;
        } else if (notationAt(text, at, kEscNotation)) {
            out += '\x1B';
            at += escLength;
        } else {
            out += text[at++];
        }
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
        std::string key = entry.substr(0, tab), reply = entry.substr(tab + 1);
        if (key.empty()) {
            problems.push_back({line, 1, "the word before the TAB is empty"});
        } else if (key.size() > kMaxKeyLength) {
            problems.push_back({line, 1, "the word is longer than " + std::to_string(kMaxKeyLength) +
                                             " bytes; the module never looks such words up"});
        } else if (reply.size() > kMaxReplyLength) {
            problems.push_back({line, int(tab) + 2, "the replacement is longer than " +
                                                        std::to_string(kMaxReplyLength) + " bytes"});
        } else if (definedOn.count(key)) {
            problems.push_back({line, 1, "'" + windows1252ToUtf8(key) + "' is already defined on line " +
                                             std::to_string(definedOn[key])});
        } else {
            definedOn[key] = line;
            table[key] = reply;
        }
    }
    return problems.empty();
}
