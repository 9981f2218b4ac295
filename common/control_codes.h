/* SPDX-License-Identifier: MIT */
// The control codes of the input, as data: which codes follow an ESC and which tags stand
// between ESC backslash and backslash, how each one's argument is written, the marker it
// makes and how its value is limited. The scanner takes its value limits from here; hosts
// that read the input again (to set the codes apart from the text) take the grammar from
// here, so that they read every code as the scanner does. The scanner's own rules are
// flex patterns in scanner/scanner.l; tests/scanner drives every code of these tables, and
// every byte after an ESC, through the scanner and holds the two against each other.
// Header-only: a host that links the library alone (which exports none of this) can use it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "markers.h"

// How a code's argument follows its lead bytes.
enum class CodeArgument : uint8_t {
    kNone,              // nothing: ESC E, ESC /+, the tag Rst
    kDigits,            // one or more decimal digits: ESC R7, Rate=7
    kOneOf,             // one byte of `choices`: ESC @N, ESC Tc, Art=F
    kOneOfThenDigits,   // one byte of `choices`, then digits: ESC SF2, Spk=F2
    kIdentifier,        // an ASCII letter, then letters, digits, $ and _: ESC %voz1, Pp=voz1
    kKeyword,           // one word of `keywords`, in either case: Spell=on, Chr=calm
};

// How the marker's value comes from the argument.
enum class CodeValue : uint8_t {
    kFixed,        // `fixed`, whatever the argument
    kOneToNine,    // the number, 0 read as 1 and above 9 as 9
    kAtMostNine,   // the number, above 9 read as 9
    kPause,        // milliseconds: 0 read as 1, at most kLongestPause
    kNumber,       // the number as it is (saturated at 2^32 - 1)
    kReadMode,     // 0 spell, 1 word, 2 sentence, 3 terminator (and above 3)
    kSpeaker,      // the number limited as kOneToNine, plus 0x20000 for F, 0x10000 for M
    kToneLetter,   // a-f and A-F stand for 10 to 15
    kLetter,       // the argument's byte, as a signed byte
    kKeyword,      // the keyword's place in `keywords`
};

constexpr uint32_t kLongestPause = 10000000;

// Part-of-speech letters, the same in a code and a tag.
constexpr const char *kPartOfSpeechLetters = "@AJNRVajnrv";
constexpr const char *kToneLetters = "abcdefABCDEF";

struct EscapeCode {
    const char *lead;       // the bytes after ESC before the argument; letters in either case
    CodeArgument argument;
    const char *choices;    // kOneOf, kOneOfThenDigits: the argument's first byte
    int32_t marker;         // the marker it makes, 0 for none
    CodeValue value;
    int32_t fixed;          // kFixed: the value
};

// Longer leads come first where two share a first byte; the longest match wins anyway.
constexpr EscapeCode kEscapeCodes[] = {
    {"E", CodeArgument::kNone, "", 0, CodeValue::kFixed, 0},   // flush: ends the block
    {"C", CodeArgument::kNone, "", 0, CodeValue::kFixed, 0},   // continue after a mark
    {"/+", CodeArgument::kNone, "", kMarkerTextMode, CodeValue::kFixed, 2},
    {"/~", CodeArgument::kNone, "", kMarkerTextMode, CodeValue::kFixed, 3},
    {"/", CodeArgument::kNone, "", kMarkerTextMode, CodeValue::kFixed, 1},   // toggles: 1 on, 0 off
    {"\"", CodeArgument::kNone, "", kMarkerQuote, CodeValue::kFixed, 0},
    {"@", CodeArgument::kOneOf, kPartOfSpeechLetters, kMarkerPartOfSpeech, CodeValue::kLetter, 0},
    {"M", CodeArgument::kDigits, "", kMarkerReadMode, CodeValue::kReadMode, 0},
    {"R", CodeArgument::kDigits, "", kMarkerRate, CodeValue::kOneToNine, 0},
    {"I", CodeArgument::kDigits, "", kMarkerPitch, CodeValue::kOneToNine, 0},
    {"V", CodeArgument::kDigits, "", kMarkerVolume, CodeValue::kOneToNine, 0},
    {"S", CodeArgument::kDigits, "", kMarkerSValue, CodeValue::kOneToNine, 0},
    {"S", CodeArgument::kOneOfThenDigits, "FMfm", kMarkerSpeaker, CodeValue::kSpeaker, 0},
    {"W", CodeArgument::kDigits, "", kMarkerWait, CodeValue::kAtMostNine, 0},
    {"F", CodeArgument::kNone, "", kMarkerReset, CodeValue::kFixed, 0},
    {"P", CodeArgument::kDigits, "", kMarkerPValue, CodeValue::kOneToNine, 0},
    {"B", CodeArgument::kDigits, "", kMarkerBeep, CodeValue::kAtMostNine, 0},
    {"T", CodeArgument::kDigits, "", kMarkerTone, CodeValue::kAtMostNine, 0},
    {"T", CodeArgument::kOneOf, kToneLetters, kMarkerTone, CodeValue::kToneLetter, 0},
    {"A", CodeArgument::kOneOf, "FPfp", kMarkerArticulation, CodeValue::kLetter, 0},
    {"N", CodeArgument::kDigits, "", kMarkerBookmark, CodeValue::kNumber, 0},
    {"H", CodeArgument::kDigits, "", kMarkerPause, CodeValue::kPause, 0},
    {"%", CodeArgument::kIdentifier, "", kMarkerName, CodeValue::kFixed, 0},   // "text" makes none
};

constexpr const char *kSpellKeywords[] = {"off", "on", nullptr};
constexpr const char *kPronunciationKeywords[] = {"std", "addr", nullptr};
constexpr const char *kStyleKeywords[] = {"normal", "calm", "computer", "excited", "loud", "monotone",
                                          "noprosody", "singing", "whisper", nullptr};

struct TagForm {
    const char *name;       // in either case; "=" and the argument follow unless kNone
    CodeArgument argument;
    const char *choices;
    const char *const *keywords;   // kKeyword: the words, ending in null
    int32_t marker;
    CodeValue value;
};

constexpr TagForm kTagForms[] = {
    {"\"", CodeArgument::kNone, "", nullptr, kMarkerQuote, CodeValue::kFixed},
    {"Pos", CodeArgument::kOneOf, kPartOfSpeechLetters, nullptr, kMarkerPartOfSpeech, CodeValue::kLetter},
    {"Rate", CodeArgument::kDigits, "", nullptr, kMarkerRate, CodeValue::kOneToNine},
    {"Pit", CodeArgument::kDigits, "", nullptr, kMarkerPitch, CodeValue::kOneToNine},
    {"Vol", CodeArgument::kDigits, "", nullptr, kMarkerVolume, CodeValue::kOneToNine},
    {"S", CodeArgument::kDigits, "", nullptr, kMarkerSValue, CodeValue::kOneToNine},
    {"Spk", CodeArgument::kOneOfThenDigits, "FMfm", nullptr, kMarkerSpeaker, CodeValue::kSpeaker},
    {"Wait", CodeArgument::kDigits, "", nullptr, kMarkerWait, CodeValue::kAtMostNine},
    {"Rst", CodeArgument::kNone, "", nullptr, kMarkerReset, CodeValue::kFixed},
    {"Beep", CodeArgument::kDigits, "", nullptr, kMarkerBeep, CodeValue::kAtMostNine},
    {"Tone", CodeArgument::kDigits, "", nullptr, kMarkerTone, CodeValue::kAtMostNine},
    {"Tone", CodeArgument::kOneOf, kToneLetters, nullptr, kMarkerTone, CodeValue::kToneLetter},
    {"Art", CodeArgument::kOneOf, "FPfp", nullptr, kMarkerArticulation, CodeValue::kLetter},
    {"Mrk", CodeArgument::kDigits, "", nullptr, kMarkerBookmark, CodeValue::kNumber},
    {"Pau", CodeArgument::kDigits, "", nullptr, kMarkerPause, CodeValue::kPause},
    {"Pp", CodeArgument::kIdentifier, "", nullptr, kMarkerName, CodeValue::kFixed},
    // Spell and Pron make their marker only when they change the state.
    {"Spell", CodeArgument::kKeyword, "", kSpellKeywords, kMarkerSpell, CodeValue::kKeyword},
    {"Pron", CodeArgument::kKeyword, "", kPronunciationKeywords, kMarkerPronunciation, CodeValue::kKeyword},
    {"Chr", CodeArgument::kKeyword, "", kStyleKeywords, kMarkerStyle, CodeValue::kKeyword},
};

// The pronunciation tag, ESC backslash Prn=text backslash, is read whole before any other
// tag: its text is anything but a backslash, a line feed and an ESC.
constexpr const char *kPronunciationTagName = "Prn";

// ---- Value limits ---------------------------------------------------------------------------

constexpr int32_t oneToNine(uint32_t value) { return value == 0 ? 1 : value > 9 ? 9 : int32_t(value); }
constexpr int32_t atMostNine(uint32_t value) { return value > 9 ? 9 : int32_t(value); }
constexpr int32_t pauseLength(uint32_t value) {
    return value == 0 ? 1 : value > kLongestPause ? int32_t(kLongestPause) : int32_t(value);
}
constexpr int32_t readModeValue(uint32_t value) { return value > 3 ? 3 : int32_t(value); }
constexpr int32_t speakerValue(char letter, uint32_t number) {
    return oneToNine(number) + ((letter == 'F' || letter == 'f') ? 0x20000 : 0x10000);
}
constexpr int32_t toneLetterValue(char letter) {
    return letter >= 'a' ? int32_t(letter) - ('a' - 10) : int32_t(letter) - ('A' - 10);
}
constexpr int32_t letterValue(char letter) { return int32_t(static_cast<signed char>(letter)); }

// ---- Reading the codes ----------------------------------------------------------------------

namespace control_codes_detail {

constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
constexpr bool contains(const char *set, unsigned char c) {
    for (; *set; ++set)
        if (static_cast<unsigned char>(*set) == c) return c != 0;
    return false;
}

// The length of `word` at `at` in either case, or 0.
inline size_t wordAt(const char *bytes, size_t size, size_t at, const char *word) {
    size_t n = 0;
    for (; word[n]; ++n)
        if (at + n >= size || lower(static_cast<unsigned char>(bytes[at + n])) != lower(static_cast<unsigned char>(word[n])))
            return 0;
    return n;
}

inline size_t digitsAt(const char *bytes, size_t size, size_t at) {
    size_t n = 0;
    while (at + n < size && isDigit(static_cast<unsigned char>(bytes[at + n]))) n++;
    return n;
}

}  // namespace control_codes_detail

// The length of `argument` at `at`, 0 when it is not there (kNone is always there, empty;
// the caller tells an empty argument from a missing one by `argument`).
inline size_t codeArgumentLength(const char *bytes, size_t size, size_t at, CodeArgument argument,
                                 const char *choices, const char *const *keywords = nullptr) {
    using namespace control_codes_detail;
    auto byte = [&](size_t i) -> unsigned char { return i < size ? static_cast<unsigned char>(bytes[i]) : 0; };
    switch (argument) {
    case CodeArgument::kNone: return 0;
    case CodeArgument::kDigits: return digitsAt(bytes, size, at);
    case CodeArgument::kOneOf: return contains(choices, byte(at)) ? 1 : 0;
    case CodeArgument::kOneOfThenDigits: {
        size_t digits = contains(choices, byte(at)) ? digitsAt(bytes, size, at + 1) : 0;
        return digits ? 1 + digits : 0;
    }
    case CodeArgument::kIdentifier: {
        if (!isAsciiLetter(byte(at))) return 0;
        size_t n = 1;
        while (isAsciiLetter(byte(at + n)) || isDigit(byte(at + n)) || byte(at + n) == '_' || byte(at + n) == '$') n++;
        return n;
    }
    case CodeArgument::kKeyword: {
        size_t longest = 0;
        for (size_t k = 0; keywords && keywords[k]; ++k) {
            size_t n = wordAt(bytes, size, at, keywords[k]);
            if (n > longest) longest = n;
        }
        return longest;
    }
    }
    return 0;
}

// The value of the marker that a code or tag with this argument makes (`argument` points at
// its first byte, `length` long); digits beyond 2^32 - 1 saturate, as the scanner reads them.
inline int32_t markerValueOf(CodeValue value, int32_t fixed, const char *argument, size_t length,
                             const char *const *keywords = nullptr) {
    using namespace control_codes_detail;
    size_t digitsFrom = length > 0 && !isDigit(static_cast<unsigned char>(argument[0])) ? 1 : 0;
    uint32_t number = 0;
    for (size_t i = digitsFrom; i < length && isDigit(static_cast<unsigned char>(argument[i])); ++i) {
        uint32_t digit = uint32_t(argument[i] - '0');
        number = number > (0xFFFFFFFFu - digit) / 10 ? 0xFFFFFFFFu : number * 10 + digit;
    }
    char first = length ? argument[0] : 0;
    switch (value) {
    case CodeValue::kFixed: return fixed;
    case CodeValue::kOneToNine: return oneToNine(number);
    case CodeValue::kAtMostNine: return atMostNine(number);
    case CodeValue::kPause: return pauseLength(number);
    case CodeValue::kNumber: return int32_t(number);
    case CodeValue::kReadMode: return readModeValue(number);
    case CodeValue::kSpeaker: return speakerValue(first, number);
    case CodeValue::kToneLetter: return toneLetterValue(first);
    case CodeValue::kLetter: return letterValue(first);
    case CodeValue::kKeyword:
        for (int32_t k = 0; keywords && keywords[k]; ++k)
            if (wordAt(argument, length, 0, keywords[k]) == length) return k;
        return -1;
    }
    return 0;
}

// The code that the bytes after an ESC begin with, as the scanner reads it: the longest
// match, and of two as long the first in the table. Null when they begin no code; then the
// scanner drops the ESC and reads what follows it as text. `length` is the code's length
// without the ESC.
inline const EscapeCode *escapeCodeAt(const char *bytes, size_t size, size_t &length) {
    const EscapeCode *best = nullptr;
    length = 0;
    for (const EscapeCode &code : kEscapeCodes) {
        size_t lead = control_codes_detail::wordAt(bytes, size, 0, code.lead);
        if (lead == 0) continue;
        size_t argument = codeArgumentLength(bytes, size, lead, code.argument, code.choices);
        if (argument == 0 && code.argument != CodeArgument::kNone) continue;
        if (lead + argument > length) best = &code, length = lead + argument;
    }
    return best;
}

namespace control_codes_detail {

// Tag spacing: line feeds, spaces, no-break spaces and CR LF pairs, possibly none.
inline size_t tagSpacingAt(const char *bytes, size_t size, size_t at) {
    size_t p = at;
    while (p < size) {
        unsigned char c = static_cast<unsigned char>(bytes[p]);
        if (c == '\n' || c == ' ' || c == 0xA0) p++;
        else if (c == '\r' && p + 1 < size && bytes[p + 1] == '\n') p += 2;
        else break;
    }
    return p - at;
}

// The length of `form` at `at` (spacing before the name, around "=" and before the
// argument included), 0 when it is not there.
inline size_t tagFormLength(const char *bytes, size_t size, size_t at, const TagForm &form,
                            size_t *argumentAt = nullptr) {
    size_t p = at + tagSpacingAt(bytes, size, at);
    size_t name = wordAt(bytes, size, p, form.name);
    if (name == 0) return 0;
    p += name;
    if (form.argument == CodeArgument::kNone) return p - at;
    p += tagSpacingAt(bytes, size, p);
    if (p >= size || bytes[p] != '=') return 0;
    p += 1 + tagSpacingAt(bytes, size, p + 1);
    size_t argument = codeArgumentLength(bytes, size, p, form.argument, form.choices, form.keywords);
    if (argumentAt) *argumentAt = p;
    return argument ? p + argument - at : 0;
}

// The pronunciation tag's length, 0 when the bytes are not one: Prn=, its text, a backslash.
inline size_t pronunciationTagLength(const char *bytes, size_t size) {
    size_t p = wordAt(bytes, size, 0, kPronunciationTagName);
    if (p == 0 || p >= size || bytes[p] != '=') return 0;
    size_t text = ++p;
    while (p < size && bytes[p] != '\\' && bytes[p] != '\n' && bytes[p] != '\x1B') p++;
    return p > text && p < size && bytes[p] == '\\' ? p + 1 : 0;
}

// Where the rest of a tag after its name and value ends: after its closing backslash, or
// before the line end or ESC that ends a tag whose backslash was forgotten.
inline size_t tagRestEnd(const char *bytes, size_t size, size_t at) {
    for (size_t p = at; p < size; ++p) {
        char c = bytes[p];
        if (c == '\\') return p + 1;
        if (c == '\n' || c == '\x1B' || (c == '\r' && p + 1 < size && bytes[p + 1] == '\n')) return p;
    }
    return size;
}

}  // namespace control_codes_detail

// The length of the tag whose ESC backslash stands just before `bytes`, those two not
// counted, as the scanner reads it: the tag's name and value (the longest form, spacing
// before it; line feeds alone are passed over), then whatever follows up to the closing
// backslash, or up to a line end or an ESC, which end an unclosed tag and are not part of
// it. A name (Pp=) other than "text" ends the block and the scanner reads on as at the
// tag's start; a backslash after nothing but spacing closes an empty tag. An unclosed tag
// at the end of the input takes the rest of it.
inline size_t tagLength(const char *bytes, size_t size) {
    using namespace control_codes_detail;
    if (size_t whole = pronunciationTagLength(bytes, size)) return whole;
    size_t p = 0;
    while (p < size) {
        const TagForm *best = nullptr;
        size_t longest = 0, argumentAt = 0;
        for (const TagForm &form : kTagForms) {
            size_t at = 0;
            size_t length = tagFormLength(bytes, size, p, form, &at);
            if (length > longest) best = &form, longest = length, argumentAt = at;
        }
        size_t spacing = tagSpacingAt(bytes, size, p);
        if (!best && p + spacing < size && bytes[p + spacing] == '\\') return p + spacing + 1;
        if (!best && bytes[p] == '\x1B') return p;
        if (!best && bytes[p] == '\n') {
            p++;
            continue;
        }
        if (!best) return tagRestEnd(bytes, size, p + 1);   // a byte that begins no tag
        // "text" names the default: no name, and the tag goes on as any other.
        bool isText = p + longest - argumentAt == 4 && wordAt(bytes, size, argumentAt, "text") == 4;
        p += longest;
        if (best->marker != kMarkerName || isText) return tagRestEnd(bytes, size, p);
    }
    return p;
}

// Whether a tag's name (or the quote tag) can begin with `c`, in either case.
inline bool canBeginTagName(char c) {
    auto lower = control_codes_detail::lower;
    if (c == 0) return false;
    for (const TagForm &form : kTagForms)
        if (lower(static_cast<unsigned char>(form.name[0])) == lower(static_cast<unsigned char>(c))) return true;
    return lower(static_cast<unsigned char>(kPronunciationTagName[0])) == lower(static_cast<unsigned char>(c));
}

// The first tag form of the marker type, for hosts that write tags: null when no tag makes
// that marker.
inline const TagForm *tagFormOf(int32_t marker) {
    for (const TagForm &form : kTagForms)
        if (form.marker == marker) return &form;
    return nullptr;
}
