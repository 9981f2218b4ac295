// SPDX-License-Identifier: MIT
#include "cli_format.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "cli_tags.h"
#include "cli_text.h"
#include "velmora.h"

namespace {

// The bytes that open the engine's in-text control sequences.
constexpr unsigned char kSequenceDc1 = 0x11;
constexpr unsigned char kSequenceSi = 0x0F;
// The module writes the section sign as this byte, its place in the code page 437 glyphs.
constexpr unsigned char kSectionSign = 0x15;

// Fills the digits from the last place back, so the text keeps eight digits and its 0x prefix
// whatever the value: 0x350004 gives 0x00350004.
std::string hex8(uint32_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text = "0x00000000";
    for (int i = 9; i >= 2; --i, value >>= 4) text[size_t(i)] = kDigits[value & 15];
    return text;
}

// At least four digits: 0xE9 gives 00E9, and a code point above FFFF takes as many as it needs.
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

// A byte shown inside a ⟨...⟩ form: its glyph when it has one, else its hex value.
std::string shownByte(unsigned char byte) {
    // The test is strictly above 0x20, so a blank shows as 0x20 and not as a gap nobody would
    // notice.
    if (byte > 0x20 && byte != 0x7F) return cp437ToUtf8(byte);
    return hexByte(byte);
}

// A control byte with no case here still shows, by its hex value: 0x07 gives ⟨0x07⟩.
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
    // visibleChunk steps on by this much, so it has to be at least 1 and must not reach past the
    // end of the chunk.
    size_t length;      // bytes it takes, 1 for a lone introducer
    std::string shown;
};

// The sequence that 0x11 opens at `at`: the text modes, the quote, the part of speech and
// the P value.
Sequence dc1Sequence(const std::string &chunk, size_t at) {
    // Counts the introducer too, so `left > 1` means a second byte exists and `left > 2` a third.
    // `at` must lie inside the chunk.
    size_t left = chunk.size() - at;
    unsigned char second = left > 1 ? static_cast<unsigned char>(chunk[at + 1]) : 0;
    unsigned char third = left > 2 ? static_cast<unsigned char>(chunk[at + 2]) : 0;
    // The three-byte forms are tried first. With any other third byte just two bytes are taken,
    // and the third is shown by itself in the caller's next round.
    if (left > 1 && second == '/') {
        if (left > 2 && third == '+') return {3, "⟨verbatim⟩"};
        if (left > 2 && third == '~') return {3, "⟨verbatim~⟩"};
        return {2, "⟨alt⟩"};
    }
    if (left > 1 && second == '"') return {2, "⟨quote⟩"};
    // The third byte may have any value here, so the length test is what keeps a chunk that ends
    // in 0x11 '@' from being taken as a full sequence. Such an end falls through to the lone
    // introducer.
    if (left > 2 && second == '@') return {3, "⟨pos " + shownByte(third) + "⟩"};
    if (left > 2 && second == 'P') return {3, "⟨P " + shownByte(third) + "⟩"};
    // Takes the introducer alone; the byte behind it is then shown as ordinary text.
    return {1, controlByteName(kSequenceDc1)};
}

// The sequence that 0x0F opens at `at`: spell mode and pronunciation mode.
Sequence siSequence(const std::string &chunk, size_t at) {
    // A missing second byte reads as 0, which matches neither letter, so an introducer at the very
    // end comes out as ⟨SI⟩.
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
    // The limit must stay equal to the number of names in the table; a code beyond it is shown by
    // number.
    return code < 9 ? kNames[code] : "style " + std::to_string(code);
}

// The low 16 bits select the kind and the high 16 bits carry its value: 0x00350004 is "rate 5",
// since 0x35 is the character '5', and 0x00060010 is "style excited".
std::string describeProsody(uint32_t value) {
    uint32_t high = value >> 16;
    switch (value & 0xFFFF) {
        case 0x0004: return "rate " + digitValue(high);
        case 0x0002: return "pitch " + digitValue(high);
        // Volume is a plain number, not a digit character: 0x00320001 gives "volume 50".
        case 0x0001: return "volume " + std::to_string(high);
        case 0x0008: return "S " + digitValue(high);
        case 0x0010: return "style " + styleName(high);
        default: return "prosody " + hex8(value);
    }
}

// The third byte holds the letter and the top byte the number: 0x05010001 gives " speaker M5". The
// leading blank lets the result be appended as it is, and with both bytes zero nothing is
// appended.
std::string describeSpeaker(uint32_t value) {
    unsigned letter = (value >> 16) & 0xFF, number = value >> 24;
    if (letter == 0 && number == 0) return "";
    std::string name = letter == 1 ? "M" : letter == 2 ? "F" : "?";
    return " speaker " + name + std::to_string(number);
}

// The lowest byte is the kind, the next one its detail, and the upper two the speaker: 0x02010101
// reads as "text speaker M2", and 0x00003310 as "beep 3".
std::string describeSummary(uint32_t value) {
    unsigned kind = value & 0xFF, second = (value >> 8) & 0xFF;
    std::string what;
    switch (kind) {
        // A detail byte of 1 goes unmentioned; any other value is shown in hex so that it stands
        // out.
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
    // Upper-case letters end here as well. summaryMeaning writes the -1 as the level, so a reader
    // of the JSON can tell a digit that was not understood from level 0.
    return -1;
}

// Begins with a comma, so it must follow a first field in the object. `quoted` goes in untouched
// and has to be valid JSON already: a number, or text that has its quotes.
std::string jsonField(const char *name, const std::string &quoted) { return std::string(",\"") + name + "\":" + quoted; }
// Escapes nothing, so it is for fixed names and numbers; text from elsewhere goes through
// jsonString.
std::string jsonText(const std::string &text) { return "\"" + text + "\""; }

// Splits the value as describeSummary does, but gives a beep or tone as a number: 0x00006120 has
// the detail byte 'a' and becomes kind "tone" with level 10.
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
    // The same condition under which describeSpeaker returns nothing, so both outputs name a
    // speaker for the same tags.
    if (letter != 0 || number != 0)
        out += jsonField("speaker", jsonText(std::string(letter == 1 ? "M" : letter == 2 ? "F" : "?") +
                                             std::to_string(number)));
    return out + "}";
}

// Keep the cases in step with describeProsody. The level of rate, pitch and S is the digit's
// number: 0x00370002 gives kind "pitch", level 7. Volume uses the high half as it stands.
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
            // The code goes along with the name, so a program need not parse a fallback such as
            // "style 12".
            return out + jsonField("kind", jsonText("style")) + jsonField("style", jsonText(styleName(high))) +
                   jsonField("code", std::to_string(high)) + "}";
        default: return out + jsonField("kind", jsonText("unknown")) + "}";
    }
}

// Two lower-case digits for each byte, written into a string that already has its final size: the
// bytes 41 0F give "410f".
std::string hexBytes(const std::string &bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out(2 * bytes.size(), '0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        out[2 * i] = kDigits[byte >> 4];
        out[2 * i + 1] = kDigits[byte & 15];
    }
    return out;
}

}  // namespace

namespace {

// Declared ahead because appendJsonString needs it; the definition further down is in the same
// unnamed namespace, so it is the same function.
const std::string &cp437Utf8(unsigned char byte);

// The bytes a JSON string carries as they are: printable ASCII but the quote and backslash.
const struct PlainBytes {
    bool plain[256];
    // The empty initialiser sets the whole table to false, so the control bytes, DEL and
    // everything from 0x80 stay "not plain" unless the loop says otherwise.
    PlainBytes() : plain() {
        for (int byte = 0x20; byte < 0x7F; ++byte) plain[byte] = byte != '"' && byte != '\\';
    }
    bool operator[](unsigned char byte) const { return plain[byte]; }
} kPlain;

// A JSON string of `text` appended to `out`; bytes from 0x80 are code page 437 when
// `cp437`, else UTF-8 that goes across as it is.
void appendJsonString(std::string &out, const std::string &text, bool cp437) {
    out += '"';
    size_t run = 0;   // start of the bytes that go across as they are
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        // A byte that needs no change just lengthens the current run; nothing is copied until a
        // byte that does need one, or the end.
        if (kPlain[byte] || (byte >= 0x80 && !cp437)) continue;
        // The run has to go out before the replacement to keep the order. For a"b the quote at 1
        // first sends "a", moves `run` to 2 and adds \", and the append after the loop brings "b".
        out.append(text, run, i - run);
        run = i + 1;
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += char(byte);
        } else if (byte >= 0x80) {
            out += cp437Utf8(byte);
        } else {
            static const char kDigits[] = "0123456789abcdef";
            const char escaped[] = {'\\', 'u', '0', '0', kDigits[byte >> 4], kDigits[byte & 15]};
            out.append(escaped, sizeof escaped);
        }
    }
    // The tail after the last replaced byte. `run` may equal the size by now, which append
    // accepts, adding nothing.
    out.append(text, run, std::string::npos);
    out += '"';
}

}  // namespace

// Bytes from 0x80 are passed on without a check, so the argument must already be UTF-8. The two
// extra bytes reserved are the quotes.
std::string jsonString(const std::string &utf8) {
    std::string out;
    out.reserve(utf8.size() + 2);
    appendJsonString(out, utf8, false);
    return out;
}

// Zero takes the plural too: "0 bytes".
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
        // formatMessage prints the number next to the name, so a result that ends here can still
        // be told apart.
        default: return "unknown result";
    }
}

namespace {

// Every code page 437 byte in UTF-8, made once: the chunks of a long text pass through here
// byte by byte.
const std::string &cp437Utf8(unsigned char byte) {
    // Built by the first call and kept until the program ends, so the references handed out stay
    // valid.
    static const std::vector<std::string> kForms = [] {
        std::vector<std::string> forms(256);
        for (int b = 0; b < 256; ++b) forms[size_t(b)] = utf8Encode(cp437CodePoint(static_cast<unsigned char>(b)));
        return forms;
    }();
    return kForms[byte];
}

}  // namespace

std::string cp437ToUtf8(unsigned char byte) { return cp437Utf8(byte); }

// Control bytes and in-text sequences go through unchanged here, unlike in visibleChunk, which
// spells them out.
std::string cp437TextToUtf8(const std::string &chunk) {
    std::string out;
    // A quarter more is an estimate for glyphs that take several bytes; the string grows if it
    // falls short.
    out.reserve(chunk.size() + chunk.size() / 4);
    for (char c : chunk) {
        if (static_cast<unsigned char>(c) < 0x80) out += c;
        else out += cp437Utf8(static_cast<unsigned char>(c));
    }
    return out;
}

// For reading by eye: each round turns one byte or one whole control sequence into its shown form.
// The bytes 11 22 48 69 FF come out as ⟨quote⟩Hi⟨NBSP⟩.
std::string visibleChunk(const std::string &chunk) {
    std::string out;
    out.reserve(chunk.size() + chunk.size() / 4);
    size_t at = 0;
    while (at < chunk.size()) {
        unsigned char byte = static_cast<unsigned char>(chunk[at]);
        if (byte >= 0x20 && byte < 0x7F) {   // the common case: itself
            out += char(byte);
            at++;
            continue;
        }
        Sequence shown{1, ""};
        // The two introducers and the section sign lie below 0x20, so they must be tested before
        // the general control byte case, which would otherwise take them.
        if (byte == kSequenceDc1) shown = dc1Sequence(chunk, at);
        else if (byte == kSequenceSi) shown = siSequence(chunk, at);
        else if (byte == kSectionSign) shown.shown = "§";
        else if (byte < 0x20 || byte == 0x7F) shown.shown = controlByteName(byte);
        else if (byte == 0xFF) shown.shown = "⟨NBSP⟩";
        else shown.shown = cp437Utf8(byte);
        out += shown.shown;
        at += shown.length;
    }
    return out;
}

// These names appear both in the text listing and as "name" in the JSON, so a change here reaches
// both. formatMessage pads them to nine columns.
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
        // The value is printed just when it differs from 0x30.
        case VM_TAG_WORD_RUN: return tag.value == 0x30 ? "word run" : "word run " + hex8(tag.value);
        case VM_TAG_BOOKMARK: return "bookmark " + std::to_string(tag.value);
        case VM_TAG_PROSODY: return describeProsody(tag.value);
        case VM_TAG_PAUSE: return "pause " + std::to_string(tag.value);
        // The digit character is the whole value here, with no shift as in prosody: 0x33 gives
        // "wait 3".
        case VM_TAG_WAIT: return "wait " + digitValue(tag.value);
        default: return "value " + hex8(tag.value);
    }
}

namespace {
// Declared ahead for tagMeaningJson, which wraps it with a small memory of earlier answers.
std::string decodedMeaningJson(const ReceivedTag &tag);
}  // namespace

std::string tagMeaningJson(const ReceivedTag &tag) {
    // Most chunks' summaries, and runs of tags, say the same: the last meaning of each type
    // is kept.
    struct Kept {
        // Without this flag a first tag with value 0 would match the initial 0 and get the empty
        // text as its meaning.
        bool valid = false;
        uint32_t value = 0;
        std::string meaning;
    };
    // One entry for each type from 0 to 7, shared by all calls and without a lock, so calls must
    // not overlap.
    static Kept kept[8];
    // The range test has to come before the indexing. A type outside 0 to 7 is decoded afresh each
    // time.
    if (tag.type >= 0 && tag.type < 8 && kept[tag.type].valid && kept[tag.type].value == tag.value)
        return kept[tag.type].meaning;
    std::string meaning = decodedMeaningJson(tag);
    if (tag.type >= 0 && tag.type < 8) kept[tag.type] = Kept{true, tag.value, meaning};
    return meaning;
}

namespace {

// Returns a complete object that depends on nothing but the type and the value; the caller relies
// on that when it reuses an earlier answer. A field taken from elsewhere in the tag would make the
// kept text wrong.
std::string decodedMeaningJson(const ReceivedTag &tag) {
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

}  // namespace

// Lists the non-zero entries as index:value, so {0, 3, 0, 1} gives "1:3 3:1". An empty list and
// one of zeros both give "none".
std::string describeAttributes(const std::vector<uint8_t> &attributes) {
    std::string out;
    for (size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i] == 0) continue;
        if (!out.empty()) out += ' ';
        out += std::to_string(i) + ":" + std::to_string(attributes[i]);
    }
    return out.empty() ? "none" : out;
}

namespace {

// The bytes the module's scanner drops in running text: the control bytes but LF and ESC
// (TAB among them), DEL, and 81, 8D to 90, 9D and 9E; in alternate text TAB is a blank, and
// the euro sign, Ÿ and the no-break space are dropped too. A CR counts only when no LF
// follows, since CR LF is a line end.
template <class Text>
bool leftOut(Text &input, size_t at, bool alternate) {
    unsigned char byte = static_cast<unsigned char>(input[at]);
    // Decided before the general control byte test, which would count the CR of a CR LF as
    // dropped. A CR at the very end of the text has no LF and does count.
    if (byte == '\r') return at + 1 >= input.size() || input[at + 1] != '\n';
    if (alternate && (byte == '\t')) return false;
    if (alternate && (byte == 0x80 || byte == 0x9F || byte == 0xA0)) return true;
    return (byte < 0x20 && byte != '\n' && byte != 0x1B) || byte == 0x7F || byte == 0x81 ||
           (byte >= 0x8D && byte <= 0x90) || byte == 0x9D || byte == 0x9E;
}

enum class HighByte : unsigned char { Shown, NotShown, Blank };

// What becomes of each Windows-1252 byte from 0x80 in code page 437, found once. The euro
// sign becomes EUR and the sharp s ss, and the no-break space is a blank: none is lost.
HighByte highByteKind(unsigned char byte) {
    // Indexed by byte minus 0x80. All entries start as Shown, so the bytes the loop passes over
    // (0x80, 0xA0 and 0xDF) keep that.
    static const std::vector<HighByte> kKinds = [] {
        std::vector<HighByte> kinds(128, HighByte::Shown);
        for (int b = 0x81; b < 0x100; ++b) {
            if (b == 0xA0 || b == 0xDF) continue;
            int cp437 = cp437Byte(codePointOfWindows1252(static_cast<unsigned char>(b)));
            // A negative answer means there is no such glyph, and a place from 0xB0 on counts as a
            // blank. In code page 437 é is 0x82 and so Shown, while the degree sign is 0xF8 and so
            // Blank.
            kinds[size_t(b - 0x80)] = cp437 < 0 ? HighByte::NotShown : cp437 >= 0xB0 ? HighByte::Blank : HighByte::Shown;
        }
        return kinds;
    }();
    // Callers must make sure the byte is 0x80 or more; a smaller one would index before the table.
    return kKinds[byte - 0x80];
}

// What is said of a byte that the module leaves out (`dropped`), or that code page 437
// blanks or cannot show, made once for each byte value: a text with many of them says the
// same many times.
const std::string &byteDropMessage(unsigned char byte, bool dropped) {
    static const std::vector<std::string> kMessages = [] {
        // Two halves: entry b is for a byte that is blanked or cannot be shown, entry 256 + b for
        // the same byte left out.
        std::vector<std::string> messages(512);
        for (int b = 0; b < 256; ++b) {
            unsigned long codePoint = codePointOfWindows1252(static_cast<unsigned char>(b));
            // Control characters, those at code points 0x80 to 0x9F included, are named by their
            // byte, since printing them would show nothing useful or upset the terminal.
            std::string shown = b < 0x20 || b == 0x7F || (codePoint >= 0x80 && codePoint < 0xA0)
                                    ? "the control byte " + hexByte(static_cast<unsigned char>(b))
                                    : "U+" + hex4(codePoint) + " '" + utf8Encode(codePoint) + "'";
            messages[size_t(256 + b)] = shown + ": the module leaves it out, and the text on either side joins";
            // The entries of other bytes in this half stay empty, so `dropped` may be false just
            // for a byte whose kind is not Shown, as findDropsIn ensures.
            if (b >= 0x80 && highByteKind(static_cast<unsigned char>(b)) == HighByte::NotShown)
                messages[size_t(b)] = shown + ": code page 437 cannot show it; the engine gets a look-alike or a blank";
            else if (b >= 0x80 && highByteKind(static_cast<unsigned char>(b)) == HighByte::Blank)
                messages[size_t(b)] = shown + ": the module writes a blank for it";
        }
        return messages;
    }();
    return kMessages[size_t(byte) + (dropped ? 256 : 0)];
}

}  // namespace

namespace {

// `found(at, what, openWord)` for each drop in text order (a long word's after those inside
// it), `openWord` being the start of the word open at `at` or npos.
template <class Text, class Found>
void findDropsIn(Text &input, Found found) {
    // One pass that tracks the open word, verbatim text and alternate text. Each branch below must
    // move `at` forward. A word may be made up of several printable runs and high bytes; a blank,
    // a dropped byte or an ESC ends it.
    const size_t kLongestWord = 256;
    const size_t npos = std::string::npos;
    // `wordStart` has a meaning just while `wordLength` is above zero.
    size_t n = input.size(), at = 0, wordStart = 0, wordLength = 0;
    bool verbatim = false, alternate = false;
    // In the gap after a terminator mark a TAB is a blank, as the module reads it there.
    bool afterMark = false;
    // The character that opened verbatim text, '+' or '~'; the same one is needed to close it.
    char closing = 0;
    auto isMark = [](unsigned char c) { return c == '.' || c == '!' || c == '?' || c == ':' || c == ';' || c == 0x85; };
    // A long word is known as such when it ends, so it is reported after the drops inside it
    // although its position is earlier. A word of exactly 256 bytes passes.
    auto endWord = [&]() {
        if (wordLength > kLongestWord)
            found(wordStart, "a word of " + std::to_string(wordLength) + " bytes; the module drops words longer than 256 bytes",
                  npos);
        wordLength = 0;
    };
    while (at < n) {
        unsigned char byte = static_cast<unsigned char>(input[at]);
        if (byte == 0x1B) {
            endWord();
            // A zero stands for a byte past the end and matches none of the characters tested
            // below.
            char next = at + 1 < n ? input[at + 1] : '\0';
            char third = at + 2 < n ? input[at + 2] : '\0';
            // Outside verbatim text either form opens it; inside, the form must match. After ESC
            // /+ an ESC /~ is therefore passed over as content, and ESC /+ ends it.
            if (next == '/' && (third == '+' || third == '~') && (!verbatim || third == closing)) {
                verbatim = !verbatim;
                closing = third;
                at += 3;
            } else if (verbatim) {
                // Steps over the ESC alone, so that a closing sequence starting at the very next
                // byte is still seen.
                at++;
            } else if (next == '\\') {
                at = tagEnd(input, at);
            } else {
                // ESC / with another third byte switches alternate text on or off; that third byte
                // is then read as text. A lone ESC at the end moves `at` one past `n`, which the
                // loop condition allows for.
                if (next == '/') alternate = !alternate;
                at += 2;
            }
            continue;
        }
        // Nothing is reported in verbatim text, and no word can be open, since the ESC that began
        // it ended the word.
        if (verbatim) {
            at++;
            continue;
        }
        // A run of printable ASCII is word text, none of it dropped: taken whole.
        size_t run = at;
        while (run < n && static_cast<unsigned char>(input[run]) > 0x20 && static_cast<unsigned char>(input[run]) < 0x7F)
            run++;
        if (run > at) {
            // The run may continue a word begun by a high byte, in which case the start must stay
            // where it is.
            if (wordLength == 0) wordStart = at;
            wordLength += run - at;
            // Just the last byte of the run matters: "etc." sets the flag, "a.b" clears it.
            afterMark = isMark(static_cast<unsigned char>(input[run - 1]));
            at = run;
            continue;
        }
        // Has to come before leftOut, which would report the TAB. The flag stays set, so further
        // TABs in the same gap pass as blanks too.
        if (byte == '\t' && afterMark) {
            endWord();
            at++;
            continue;
        }
        if (leftOut(input, at, alternate)) {
            // The module's scanner takes these bytes as tokens of their own and writes nothing
            // for them: a word ends there, and the text on either side joins.
            endWord();
            found(at, byteDropMessage(byte, true), npos);
            // A dropped byte closes the gap after a mark, so a TAB that follows it is judged by
            // leftOut again.
            afterMark = false;
            at++;
            continue;
        }
        // The flag for a mark is left alone here, so in "end. " followed by a TAB the TAB still
        // counts as a blank. A CR that gets this far has an LF behind it.
        if (byte == ' ' || byte == '\n' || byte == '\r' || byte == 0xA0) {
            endWord();
        } else {
            if (wordLength++ == 0) wordStart = at;
            afterMark = isMark(byte);
        }
        // Comes after the word is updated, so a byte that opens a word names its own position as
        // the word's start.
        if (byte >= 0x80 && highByteKind(byte) != HighByte::Shown)
            found(at, byteDropMessage(byte, false), wordLength > 0 ? wordStart : npos);
        at++;
    }
    // Without this a long word that runs up to the end of the text would go unreported.
    endWord();
}

}  // namespace

// Keeps the order of the scan, so positions can step back: a long word that starts at 10 and has a
// byte at 40 that cannot be shown gives 40 first, then 10.
std::vector<Drop> findDrops(const std::string &input) {
    std::vector<Drop> drops;
    findDropsIn(input, [&drops](size_t at, const std::string &what, size_t) { drops.push_back({at, what}); });
    return drops;
}

// Calls `found` while the scan is still running. Its third argument tells the caller from which
// position a long word may yet be reported, which matters if reports are to be put in order of
// position.
void findDrops(TextView &input, const std::function<void(size_t, const std::string &, size_t)> &found) {
    findDropsIn(input, found);
}

namespace {

void appendNumber(std::string &out, long long number) {
    // Room for any 64-bit number with its sign. to_chars writes no terminating zero, so the length
    // comes from the end pointer it returns.
    char digits[24];
    char *end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, size_t(end - digits));
}

// `width` counts bytes. Longer text is not cut; it pushes the columns after it to the right.
void appendPadded(std::string &out, const std::string &text, size_t width) {
    out += text;
    if (text.size() < width) out.append(width - text.size(), ' ');
}

// A span reads as start+length, not start to end: 12+5 covers 12 to 16.
void appendSpan(std::string &out, int32_t start, int32_t length) {
    appendNumber(out, start);
    out += '+';
    appendNumber(out, length);
}

}  // namespace

// The listing for people: a head line, the chunk between bars, the attributes, then one line for
// each tag and each spoken word.
std::string formatMessage(const ReceivedMessage &message, int number) {
    std::string out;
    out.reserve(96 + 2 * message.text.size() + 96 * message.tags.size());
    out += '[';
    appendNumber(out, number);
    out += "] ";
    // With any other result the rest of the message is not looked at; the line has just the name
    // and the number.
    if (message.result != VM_OK) return out + resultName(message.result) + " (" + std::to_string(message.result) + ")\n";
    long length = long(message.text.size());
    out += "ok, ";
    out += length == 0 ? std::string("no text") : counted(length, "byte", "bytes");
    if (message.end != ChunkEnd::Unknown) {
        out += ", ends: ";
        out += chunkEndName(message.end);
    }
    out += '\n';
    if (!message.text.empty()) {
        out += "    |";
        out += visibleChunk(message.text);
        out += "|\n";
    }
    out += "    attributes ";
    out += describeAttributes(message.attributes);
    out += '\n';
    for (const ReceivedTag &tag : message.tags) {
        out += "    ";
        appendPadded(out, tagTypeName(tag.type), 9);
        appendPadded(out, describeTag(tag), 26);
        out += "in ";
        size_t spanStart = out.size();
        appendSpan(out, tag.inStart, tag.inLength);
        // appendSpan writes straight into `out`, so the width is measured from where the span
        // began and then filled up to 11.
        if (out.size() - spanStart < 11) out.append(11 - (out.size() - spanStart), ' ');
        out += "out ";
        appendSpan(out, tag.outStart, tag.outLength);
        // These two pack several fields into one value, so the raw number is added for checking
        // the decoded words against it.
        if (tag.type == VM_TAG_SUMMARY || tag.type == VM_TAG_PROSODY) {
            out += "  ";
            out += hex8(tag.value);
        }
        // Where the user's file differs from what the module read (UTF-8, <ESC>), its span too.
        if (tag.fileStart >= 0 && (tag.fileStart != tag.inStart || tag.fileLength != tag.inLength)) {
            out += "  file ";
            appendSpan(out, tag.fileStart, tag.fileLength);
        }
        out += '\n';
    }
    for (const SpokenWord &word : message.spokenWords) {
        // The label and its blanks fill the same nine columns as a tag's type name.
        out += "    spoken   " + word.written + " \xE2\x86\x92 " + word.spoken + "  file ";
        appendSpan(out, word.fileStart, word.fileLength);
        out += '\n';
    }
    return out;
}

// One object on one line for each message, so the output can be read line by line. Optional fields
// are left out when they have nothing to say, not written as null.
std::string formatMessageJson(const ReceivedMessage &message, int number) {
    std::string out;
    out.reserve(128 + 4 * message.text.size() + 192 * message.tags.size());
    out += "{\"n\":";
    appendNumber(out, number);
    out += ",\"result\":";
    appendNumber(out, message.result);
    if (message.result != VM_OK) return out + "}\n";
    out += ",\"length\":";
    appendNumber(out, (long long)message.text.size());
    out += ",\"text\":";
    // The chunk is code page 437, hence the flag; the hex field after it gives the same bytes
    // undecoded.
    appendJsonString(out, message.text, true);
    out += ",\"hex\":\"";
    out += hexBytes(message.text);
    out += "\",\"attributes\":[";
    // Zero entries are skipped, so the index cannot tell whether a comma is due. {0, 3, 0, 1}
    // gives [[1,3],[3,1]].
    bool first = true;
    for (size_t i = 0; i < message.attributes.size(); ++i) {
        if (message.attributes[i] == 0) continue;
        out += first ? "[" : ",[";
        appendNumber(out, (long long)i);
        out += ',';
        appendNumber(out, message.attributes[i]);
        out += ']';
        first = false;
    }
    out += "],\"tags\":[";
    for (size_t i = 0; i < message.tags.size(); ++i) {
        const ReceivedTag &tag = message.tags[i];
        // Widening to long long lets signed positions and the unsigned value share one table. The
        // two file fields must stay last, since the loop below stops ahead of them by index.
        const std::pair<const char *, long long> fields[] = {{",\"inStart\":", tag.inStart},
                                                             {",\"inLength\":", tag.inLength},
                                                             {",\"outStart\":", tag.outStart},
                                                             {",\"outLength\":", tag.outLength},
                                                             {",\"value\":", tag.value},
                                                             {",\"fileStart\":", tag.fileStart},
                                                             {",\"fileLength\":", tag.fileLength}};
        out += i ? ",{\"type\":" : "{\"type\":";
        appendNumber(out, tag.type);
        out += ",\"name\":\"";
        out += tagTypeName(tag.type);
        out += '"';
        for (size_t f = 0; f < 7; ++f) {
            // Fields 5 and 6 are the file's start and length; a tag with a negative file start
            // gets neither.
            if (f >= 5 && tag.fileStart < 0) break;
            out += fields[f].first;
            appendNumber(out, fields[f].second);
        }
        out += ",\"meaning\":";
        out += tagMeaningJson(tag);
        out += '}';
    }
    out += ']';
    if (message.end != ChunkEnd::Unknown) out += jsonField("end", jsonText(chunkEndKey(message.end)));
    // Goes through jsonString because this text is not one of the fixed names here and may need
    // escaping.
    if (!message.readMode.empty()) out += jsonField("readMode", jsonString(message.readMode));
    if (!message.spokenWords.empty()) {
        out += ",\"spoken\":[";
        for (size_t i = 0; i < message.spokenWords.size(); ++i) {
            const SpokenWord &word = message.spokenWords[i];
            // No entry is skipped here, so the index is enough to place the commas. The written
            // and spoken forms are escaped as UTF-8.
            out += std::string(i ? "," : "") + "{\"written\":" + jsonString(word.written) +
                   ",\"spoken\":" + jsonString(word.spoken) + ",\"inStart\":" + std::to_string(word.inStart) +
                   ",\"inLength\":" + std::to_string(word.inLength) + ",\"fileStart\":" +
                   std::to_string(word.fileStart) + ",\"fileLength\":" + std::to_string(word.fileLength) + "}";
        }
        out += "]";
    }
    return out + "}\n";
}
