// SPDX-License-Identifier: MIT
#include "cli_format.h"

#include <cstdio>

#include "cli_text.h"
#include "velmora.h"

namespace {

// The bytes that open the engine's in-text control sequences.
constexpr unsigned char kSequenceDc1 = 0x11;
constexpr unsigned char kSequenceSi = 0x0F;
// The module writes the section sign as this byte, its place in the code page 437 glyphs.
constexpr unsigned char kSectionSign = 0x15;

std::string hex8(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string hex4(unsigned long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04lX", value);
    return text;
}

std::string hexByte(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string padded(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// A byte shown inside a ⟨...⟩ form: its glyph when it has one, else its hex value.
std::string shownByte(unsigned char byte) {
    if (byte > 0x20 && byte != 0x7F) return cp437ToUtf8(byte);
    return hexByte(byte);
}

std::string controlByteName(unsigned char byte) {
    switch (byte) {
        case 0x00: return "⟨NUL⟩";
        case 0x09: return "⟨TAB⟩";
        case 0x0A: return "⟨LF⟩";
        case 0x0D: return "⟨CR⟩";
        case 0x1B: return "⟨ESC⟩";
        case kSequenceDc1: return "⟨DC1⟩";
        case kSequenceSi: return "⟨SI⟩";
        default: return "⟨" + hexByte(byte) + "⟩";
    }
}

// A control sequence recognised at the start of a stretch of the chunk.
struct Sequence {
    size_t length;      // bytes it takes, 1 for a lone introducer
    std::string shown;
};

// The sequence that 0x11 opens at `at`: the text modes, the quote, the part of speech and
// the P value.
Sequence dc1Sequence(const std::string &chunk, size_t at) {
    size_t left = chunk.size() - at;
    unsigned char second = left > 1 ? static_cast<unsigned char>(chunk[at + 1]) : 0;
    unsigned char third = left > 2 ? static_cast<unsigned char>(chunk[at + 2]) : 0;
    if (left > 1 && second == '/') {
        if (left > 2 && third == '+') return {3, "⟨verbatim⟩"};
        if (left > 2 && third == '~') return {3, "⟨verbatim~⟩"};
        return {2, "⟨alt⟩"};
    }
    if (left > 1 && second == '"') return {2, "⟨quote⟩"};
    if (left > 2 && second == '@') return {3, "⟨pos " + shownByte(third) + "⟩"};
    if (left > 2 && second == 'P') return {3, "⟨P " + shownByte(third) + "⟩"};
    return {1, controlByteName(kSequenceDc1)};
}

// The sequence that 0x0F opens at `at`: spell mode and pronunciation mode.
Sequence siSequence(const std::string &chunk, size_t at) {
    unsigned char second = at + 1 < chunk.size() ? static_cast<unsigned char>(chunk[at + 1]) : 0;
    if (second == 'S') return {2, "⟨spell⟩"};
    if (second == 'A') return {2, "⟨pron⟩"};
    return {1, controlByteName(kSequenceSi)};
}

// Rate, pitch and S values travel as their digit character.
std::string digitValue(uint32_t high) { return std::to_string(int(high) - 0x30); }

std::string styleName(uint32_t code) {
    static const char *const kNames[] = {"normal", "calm", "monotone", "whisper", "noprosody",
                                         "computer", "excited", "singing", "loud"};
    return code < 9 ? kNames[code] : "style " + std::to_string(code);
}

std::string describeProsody(uint32_t value) {
    uint32_t high = value >> 16;
    switch (value & 0xFFFF) {
        case 0x0004: return "rate " + digitValue(high);
        case 0x0002: return "pitch " + digitValue(high);
        case 0x0001: return "volume " + std::to_string(high);
        case 0x0008: return "S " + digitValue(high);
        case 0x0010: return "style " + styleName(high);
        default: return "prosody " + hex8(value);
    }
}

std::string describeSpeaker(uint32_t value) {
    unsigned letter = (value >> 16) & 0xFF, number = value >> 24;
    if (letter == 0 && number == 0) return "";
    std::string name = letter == 1 ? "M" : letter == 2 ? "F" : "?";
    return " speaker " + name + std::to_string(number);
}

std::string describeSummary(uint32_t value) {
    unsigned kind = value & 0xFF, second = (value >> 8) & 0xFF;
    std::string what;
    switch (kind) {
        case 0x01: what = second == 1 ? "text" : "text (" + hexByte(second) + ")"; break;
        case 0x02: what = "name code"; break;
        case 0x10: what = "beep " + shownByte(second); break;
        case 0x20: what = "tone " + shownByte(second); break;
        case 0x40: what = "articulation"; break;
        case 0x80: what = "reset to defaults"; break;
        default: what = "kind " + hexByte(kind); break;
    }
    return what + describeSpeaker(value);
}

// The number a beep or tone digit stands for: '0'-'9' and 'a'-'f', 0 to 15.
int soundLevel(unsigned digit) {
    if (digit >= '0' && digit <= '9') return int(digit - '0');
    if (digit >= 'a' && digit <= 'f') return int(digit - 'a' + 10);
    return -1;
}

std::string jsonField(const char *name, const std::string &quoted) { return std::string(",\"") + name + "\":" + quoted; }
std::string jsonText(const std::string &text) { return "\"" + text + "\""; }

std::string summaryMeaning(uint32_t value) {
    unsigned kind = value & 0xFF, second = (value >> 8) & 0xFF;
    unsigned letter = (value >> 16) & 0xFF, number = value >> 24;
    std::string out = "{\"type\":\"summary\"";
    switch (kind) {
        case 0x01: out += jsonField("kind", jsonText("text")); break;
        case 0x02: out += jsonField("kind", jsonText("name")); break;
        case 0x10: out += jsonField("kind", jsonText("beep")) + jsonField("level", std::to_string(soundLevel(second))); break;
        case 0x20: out += jsonField("kind", jsonText("tone")) + jsonField("level", std::to_string(soundLevel(second))); break;
        case 0x40: out += jsonField("kind", jsonText("articulation")); break;
        case 0x80: out += jsonField("kind", jsonText("reset")); break;
        default: out += jsonField("kind", jsonText("unknown")); break;
    }
    if (letter != 0 || number != 0)
        out += jsonField("speaker", jsonText(std::string(letter == 1 ? "M" : letter == 2 ? "F" : "?") +
                                             std::to_string(number)));
    return out + "}";
}

std::string prosodyMeaning(uint32_t value) {
    uint32_t high = value >> 16;
    int digit = int(high) - 0x30;
    std::string out = "{\"type\":\"prosody\"";
    switch (value & 0xFFFF) {
        case 0x0004: return out + jsonField("kind", jsonText("rate")) + jsonField("level", std::to_string(digit)) + "}";
        case 0x0002: return out + jsonField("kind", jsonText("pitch")) + jsonField("level", std::to_string(digit)) + "}";
        case 0x0001: return out + jsonField("kind", jsonText("volume")) + jsonField("level", std::to_string(high)) + "}";
        case 0x0008: return out + jsonField("kind", jsonText("s")) + jsonField("level", std::to_string(digit)) + "}";
        case 0x0010:
            return out + jsonField("kind", jsonText("style")) + jsonField("style", jsonText(styleName(high))) +
                   jsonField("code", std::to_string(high)) + "}";
        default: return out + jsonField("kind", jsonText("unknown")) + "}";
    }
}

std::string span(int32_t start, int32_t length) { return std::to_string(start) + "+" + std::to_string(length); }

// JSON strings: quote and backslash escaped, every control character as \u00XX.
std::string jsonString(const std::string &utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string hexBytes(const std::string &bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        unsigned char byte = static_cast<unsigned char>(c);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

}  // namespace

std::string counted(long count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string resultName(int32_t result) {
    switch (result) {
        case VM_OK: return "ok";
        case VM_OPEN_FAILED: return "open failed";
        case VM_NO_TEXT_YET: return "no text yet";
        case VM_INVALID: return "invalid";
        case VM_BAD_HANDLE: return "bad handle";
        case VM_END_OF_TEXT: return "end of text";
        case VM_NO_RESOURCES: return "no resources";
        case VM_RESOURCES_LOCKED: return "resources locked";
        case VM_BUFFER_FAILED: return "buffer failed";
        default: return "unknown result";
    }
}

std::string cp437ToUtf8(unsigned char byte) {
    return utf8Encode(cp437CodePoint(byte));
}

std::string cp437TextToUtf8(const std::string &chunk) {
    std::string out;
    for (char c : chunk) out += cp437ToUtf8(static_cast<unsigned char>(c));
    return out;
}

std::string visibleChunk(const std::string &chunk) {
    std::string out;
    size_t at = 0;
    while (at < chunk.size()) {
        unsigned char byte = static_cast<unsigned char>(chunk[at]);
        Sequence shown{1, ""};
        if (byte == kSequenceDc1) shown = dc1Sequence(chunk, at);
        else if (byte == kSequenceSi) shown = siSequence(chunk, at);
        else if (byte == kSectionSign) shown.shown = "§";
        else if (byte < 0x20 || byte == 0x7F) shown.shown = controlByteName(byte);
        else if (byte == 0xFF) shown.shown = "⟨NBSP⟩";
        else shown.shown = cp437ToUtf8(byte);
        out += shown.shown;
        at += shown.length;
    }
    return out;
}

std::string tagTypeName(int32_t type) {
    switch (type) {
        case VM_TAG_SUMMARY: return "summary";
        case VM_TAG_WORD_RUN: return "word-run";
        case VM_TAG_BOOKMARK: return "bookmark";
        case VM_TAG_PROSODY: return "prosody";
        case VM_TAG_PAUSE: return "pause";
        case VM_TAG_WAIT: return "wait";
        default: return "type-" + std::to_string(type);
    }
}

std::string describeTag(const ReceivedTag &tag) {
    switch (tag.type) {
        case VM_TAG_SUMMARY: return describeSummary(tag.value);
        case VM_TAG_WORD_RUN: return tag.value == 0x30 ? "word run" : "word run " + hex8(tag.value);
        case VM_TAG_BOOKMARK: return "bookmark " + std::to_string(tag.value);
        case VM_TAG_PROSODY: return describeProsody(tag.value);
        case VM_TAG_PAUSE: return "pause " + std::to_string(tag.value);
        case VM_TAG_WAIT: return "wait " + digitValue(tag.value);
        default: return "value " + hex8(tag.value);
    }
}

std::string tagMeaningJson(const ReceivedTag &tag) {
    switch (tag.type) {
        case VM_TAG_SUMMARY: return summaryMeaning(tag.value);
        case VM_TAG_WORD_RUN: return "{\"type\":\"word-run\"}";
        case VM_TAG_BOOKMARK: return "{\"type\":\"bookmark\",\"number\":" + std::to_string(tag.value) + "}";
        case VM_TAG_PROSODY: return prosodyMeaning(tag.value);
        case VM_TAG_PAUSE: return "{\"type\":\"pause\",\"length\":" + std::to_string(tag.value) + "}";
        case VM_TAG_WAIT: return "{\"type\":\"wait\",\"level\":" + std::to_string(int(tag.value) - 0x30) + "}";
        default: return "{\"type\":\"unknown\"}";
    }
}

std::string describeAttributes(const std::vector<uint8_t> &attributes) {
    std::string out;
    for (size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i] == 0) continue;
        if (!out.empty()) out += ' ';
        out += std::to_string(i) + ":" + std::to_string(attributes[i]);
    }
    return out.empty() ? "none" : out;
}

std::vector<Drop> findDrops(const std::string &input) {
    const size_t kLongestWord = 256;
    std::vector<Drop> drops;
    size_t n = input.size(), at = 0, wordStart = 0, wordLength = 0;
    bool verbatim = false;
    char closing = 0;
    auto endWord = [&]() {
        if (wordLength > kLongestWord)
            drops.push_back({wordStart, "a word of " + std::to_string(wordLength) +
                                            " bytes; the module drops words longer than 256 bytes"});
        wordLength = 0;
    };
    while (at < n) {
        unsigned char byte = static_cast<unsigned char>(input[at]);
        if (byte == 0x1B) {
            endWord();
            char next = at + 1 < n ? input[at + 1] : '\0';
            char third = at + 2 < n ? input[at + 2] : '\0';
            if (next == '/' && (third == '+' || third == '~') && (!verbatim || third == closing)) {
                verbatim = !verbatim;
                closing = third;
                at += 3;
            } else if (verbatim) {
                at++;
            } else if (next == '\\') {
                size_t close = input.find('\\', at + 2);
                at = close == std::string::npos ? n : close + 1;
            } else {
                at += 2;
            }
            continue;
        }
        if (verbatim) {
            at++;
            continue;
        }
        if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == 0xA0) {
            endWord();
        } else {
            if (wordLength++ == 0) wordStart = at;
        }
        unsigned long codePoint = codePointOfWindows1252(byte);
        // The euro sign becomes EUR and the sharp s ss; neither is lost.
        if (byte >= 0x80 && byte != 0x80 && byte != 0xA0 && byte != 0xDF) {
            int cp437 = cp437Byte(codePoint);
            if (cp437 < 0)
                drops.push_back({at, "U+" + hex4(codePoint) + " '" + utf8Encode(codePoint) +
                                         "': code page 437 cannot show it; the engine gets a look-alike or a blank"});
            else if (cp437 >= 0xB0)
                drops.push_back({at, "U+" + hex4(codePoint) + " '" + utf8Encode(codePoint) +
                                         "': the module writes a blank for it"});
        }
        at++;
    }
    endWord();
    return drops;
}

std::string formatMessage(const ReceivedMessage &message, int number) {
    std::string out = "[" + std::to_string(number) + "] ";
    if (message.result != VM_OK)
        return out + resultName(message.result) + " (" + std::to_string(message.result) + ")\n";
    long length = long(message.text.size());
    out += "ok, " + (length == 0 ? std::string("no text") : counted(length, "byte", "bytes"));
    if (message.end != ChunkEnd::Unknown) out += std::string(", ends: ") + chunkEndName(message.end);
    out += "\n";
    if (!message.text.empty()) out += "    |" + visibleChunk(message.text) + "|\n";
    out += "    attributes " + describeAttributes(message.attributes) + "\n";
    for (const ReceivedTag &tag : message.tags) {
        out += "    " + padded(tagTypeName(tag.type), 9) + padded(describeTag(tag), 26) + "in " +
               padded(span(tag.inStart, tag.inLength), 11) + "out " + span(tag.outStart, tag.outLength);
        if (tag.type == VM_TAG_SUMMARY || tag.type == VM_TAG_PROSODY) out += "  " + hex8(tag.value);
        // Where the user's file differs from what the module read (UTF-8, <ESC>), its span too.
        if (tag.fileStart >= 0 && (tag.fileStart != tag.inStart || tag.fileLength != tag.inLength))
            out += "  file " + span(tag.fileStart, tag.fileLength);
        out += "\n";
    }
    return out;
}

std::string formatMessageJson(const ReceivedMessage &message, int number) {
    std::string out = "{\"n\":" + std::to_string(number) + ",\"result\":" + std::to_string(message.result);
    if (message.result != VM_OK) return out + "}\n";
    out += ",\"length\":" + std::to_string(message.text.size());
    out += ",\"text\":" + jsonString(cp437TextToUtf8(message.text));
    out += ",\"hex\":\"" + hexBytes(message.text) + "\"";
    out += ",\"attributes\":[";
    bool first = true;
    for (size_t i = 0; i < message.attributes.size(); ++i) {
        if (message.attributes[i] == 0) continue;
        out += first ? "" : ",";
        out += "[" + std::to_string(i) + "," + std::to_string(message.attributes[i]) + "]";
        first = false;
    }
    out += "],\"tags\":[";
    for (size_t i = 0; i < message.tags.size(); ++i) {
        const ReceivedTag &tag = message.tags[i];
        out += i ? "," : "";
        out += "{\"type\":" + std::to_string(tag.type) + ",\"name\":\"" + tagTypeName(tag.type) + "\"" +
               ",\"inStart\":" + std::to_string(tag.inStart) + ",\"inLength\":" + std::to_string(tag.inLength) +
               ",\"outStart\":" + std::to_string(tag.outStart) + ",\"outLength\":" + std::to_string(tag.outLength) +
               ",\"value\":" + std::to_string(tag.value);
        if (tag.fileStart >= 0)
            out += ",\"fileStart\":" + std::to_string(tag.fileStart) + ",\"fileLength\":" + std::to_string(tag.fileLength);
        out += ",\"meaning\":" + tagMeaningJson(tag) + "}";
    }
    out += "]";
    if (message.end != ChunkEnd::Unknown) out += jsonField("end", jsonText(chunkEndKey(message.end)));
    if (!message.readMode.empty()) out += jsonField("readMode", jsonString(message.readMode));
    return out + "}\n";
}
