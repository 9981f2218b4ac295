// SPDX-License-Identifier: MIT
#include "cli_text.h"

#include <cstdio>
#include <cstring>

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

bool utf8ToWindows1252(const std::string &bytes, Unmappable policy, std::string &out,
                       std::vector<TextProblem> &problems, std::vector<TextProblem> &warnings,
                       std::vector<uint32_t> *offsets) {
    int line = 1, column = 1;
    size_t at = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
    while (at < bytes.size()) {
        unsigned long codePoint = 0;
        size_t length = utf8Decode(bytes, at, codePoint);
        size_t written = out.size();
        if (length == 0) {
            problems.push_back({line, column, "invalid UTF-8 byte " + hexByte(static_cast<unsigned char>(bytes[at])) +
                                                  " (for a Windows-1252 file use --encoding windows-1252)"});
            // The continuation bytes behind a bad lead byte belong to the same mistake.
            length = 1;
            while (length < 4 && at + length < bytes.size() && (static_cast<unsigned char>(bytes[at + length]) & 0xC0) == 0x80)
                length++;
        } else {
            int byte = windows1252Byte(codePoint);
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
                                                      utf8FromWindows1252(replacement) + "'"});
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
            problems.push_back({line, 1, "'" + utf8FromWindows1252(key) + "' is already defined on line " +
                                             std::to_string(definedOn[key])});
        } else {
            definedOn[key] = line;
            table[key] = reply;
        }
    }
    return problems.empty();
}
