// SPDX-License-Identifier: MIT
#include "ssml_in.h"

#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "code_pages.h"
#include "common/control_codes.h"

namespace {

// The module's tag that makes `marker`, with its argument: the names are the module's own
// table's (common/control_codes.h).
std::string tagCode(int32_t marker, const std::string &argument) {
    return "\x1B\\" + std::string(tagFormOf(marker)->name) + "=" + argument + "\\";
}

// Levels 1 to 9 against what they stand for. The rates are factors of the default rate,
// the pitches percent changes and the volumes dB changes; each level is one step an ear
// can tell apart, and 5 is the default.
const double kRateFactors[10] = {0, 0.5, 0.6, 0.7, 0.85, 1.0, 1.15, 1.3, 1.5, 1.8};
// Levels 1 to 9 thus reach from -40% to +40%.
constexpr double kPitchPercentPerLevel = 10.0;
// Levels 1 to 9 thus reach from -12 dB to +12 dB.
constexpr double kVolumeDecibelsPerLevel = 3.0;

// Takes a long because std::lround and std::strtol return one: values outside 1 to 9 are caught
// before the narrowing to int.
int clampLevel(long level) { return int(std::min(9L, std::max(1L, level))); }

struct Keyword {
    const char *name;
    // Milliseconds instead of a level in the table of break strengths.
    int level;
};

// A keyword sets its level outright, whatever the enclosing element had: "slow" inside "fast"
// gives 3.
const Keyword kRateKeywords[] = {{"x-slow", 1}, {"slow", 3}, {"medium", 5}, {"fast", 7}, {"x-fast", 9}, {"default", 5}};
const Keyword kPitchKeywords[] = {{"x-low", 1}, {"low", 3}, {"medium", 5}, {"high", 7}, {"x-high", 9}, {"default", 5}};
const Keyword kVolumeKeywords[] = {{"x-soft", 1}, {"soft", 3}, {"medium", 5}, {"loud", 7}, {"x-loud", 9}, {"default", 5}};

// Returns 0 for an unknown word, which lets callers test the result as a condition. That works
// only while no table passed here holds level 0. The comparison is exact, case included.
template <size_t N>
int keywordLevel(const Keyword (&keywords)[N], const std::string &value) {
    for (const Keyword &keyword : keywords)
        if (value == keyword.name) return keyword.level;
    return 0;
}

// A number with an optional sign and the given unit after it ("+20%", "1.5", "-3dB").
// `sign` is '+', '-' or 0.
bool parseQuantity(const std::string &value, const std::string &unit, double &number, char &sign) {
    // The value must be longer than the unit, so at least one character is left to look at below;
    // an empty value fails even with an empty unit.
    if (value.size() <= unit.size() || value.compare(value.size() - unit.size(), unit.size(), unit) != 0) return false;
    std::string digits = value.substr(0, value.size() - unit.size());
    sign = 0;
    if (digits[0] == '+' || digits[0] == '-') {
        sign = digits[0];
        digits.erase(0, 1);
    }
    // Only digits and dots may remain, which keeps out what strtod would also take, such as "inf",
    // "1e3" or a second sign. It also rejects "200ms" read with the unit "s", since "200m" is
    // left.
    if (digits.empty() || digits.find_first_not_of("0123456789.") != std::string::npos) return false;
    char *end = nullptr;
    number = std::strtod(digits.c_str(), &end);
    // Catches what the character test lets through: "1.2.3" stops at the second dot, and "." gives
    // no number at all.
    if (end == nullptr || *end != '\0') return false;
    if (sign == '-') number = -number;
    return true;
}

std::string trimmed(const std::string &text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A relative pitch change in percent, from "+10%" or "-2st".
bool relativePitchPercent(const std::string &value, double &percent) {
    // The sign is what makes a change relative, so "10%" without one is refused, as is an absolute
    // "200Hz".
    double number = 0;
    char sign = 0;
    if (parseQuantity(value, "%", number, sign) && sign != 0) {
        percent = number;
        return true;
    }
    if (parseQuantity(value, "st", number, sign) && sign != 0) {
        // Twelve semitones double the frequency: "+12st" is +100%, and "-2st" is 2^(-2/12) - 1,
        // about -10.9%.
        percent = (std::pow(2.0, number / 12) - 1) * 100;
        return true;
    }
    return false;
}

// The no-break space is not among these, so it is handled as a character and never merged with its
// neighbours.
bool isXmlSpace(unsigned long c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// What the voice settings are at a point of the document.
struct VoiceState {
    int rate = kDefaultLevel;
    int pitch = kDefaultLevel;
    int volume = kDefaultLevel;
    char speakerLetter = kDefaultSpeakerLetter;
    int speakerNumber = kDefaultSpeakerNumber;
    int spellDepth = 0;   // say-as regions that spell, nested
};

struct OpenElement {
    std::string name;
    VoiceState before;      // restored at the element's end
    DocumentSpan startTag;
    bool skipsContent;      // the content is not spoken (sub, metadata, ...)
    long sayAs = -1;        // its entry in SsmlInput::sayAs, for a say-as a host reads
};

class SsmlReader {
public:
    explicit SsmlReader(const std::string &document) : document_(document) { indexLines(); }
    // A document without a root element, read as the content of a <speak> put in at
    // `wrapAt`; every place is still one of `document`.
    SsmlReader(const std::string &document, size_t wrapAt)
        : document_(document), wrapAt_(wrapAt),
          wrapped_(document.substr(0, wrapAt) + kWrapOpen + document.substr(wrapAt) + "</speak>") {
        indexLines();
    }

    SsmlInput read();

private:
    static void XMLCALL onStart(void *user, const XML_Char *name, const XML_Char **attributes) {
        static_cast<SsmlReader *>(user)->startElement(name, attributes);
    }
    static void XMLCALL onEnd(void *user, const XML_Char *name) { static_cast<SsmlReader *>(user)->endElement(name); }
    static void XMLCALL onText(void *user, const XML_Char *text, int length) {
        static_cast<SsmlReader *>(user)->characters(text, length);
    }
    // An external entity is never fetched (a document must not make its reader open files or
    // URLs), and one whose declaration was not read cannot be expanded: both are warned about.
    static int XMLCALL onExternalEntity(XML_Parser parser, const XML_Char *, const XML_Char *,
                                        const XML_Char *systemId, const XML_Char *) {
        SsmlReader &reader = *static_cast<SsmlReader *>(XML_GetUserData(parser));
        reader.warn(reader.currentSpan().start, std::string("the external entity \"") + (systemId ? systemId : "") +
                                                    "\" is not read; it is left out");
        return XML_STATUS_OK;
    }
    static void XMLCALL onSkippedEntity(void *user, const XML_Char *name, int) {
        SsmlReader &reader = *static_cast<SsmlReader *>(user);
        reader.warn(reader.currentSpan().start,
                    std::string("the entity &") + name + "; is not declared in the document; it is left out");
    }
    static int XMLCALL onUnknownEncoding(void *, const XML_Char *name, XML_Encoding *info);

    void indexLines();
    SsmlPlace placeOf(size_t offset) const;
    DocumentSpan currentSpan() const;
    void warn(size_t offset, const std::string &what) { result_.warnings.push_back({placeOf(offset), what}); }

    void startElement(const char *name, const char **attributes);
    void endElement(const char *name);
    void characters(const char *text, int length);

    void appendText(const std::string &utf8, const std::vector<DocumentSpan> &spans);
    void appendCharacter(unsigned long codePoint, DocumentSpan span);
    void emit(const std::string &code, DocumentSpan span);
    void emitChanges(const VoiceState &from, const VoiceState &to, DocumentSpan span);
    void flushSpace();

    void startProsody(const char **attributes, size_t at);
    void startEmphasis(const char **attributes, size_t at);
    void startVoice(const char **attributes, size_t at);
    long startSayAs(const char **attributes, size_t at);
    void doBreak(const char **attributes, size_t at, DocumentSpan span);
    void doMark(const char **attributes, size_t at, DocumentSpan span);
    void checkLanguage(const char **attributes, size_t at);

    const std::string &document_;
    static constexpr const char *kWrapOpen = "<speak>";
    size_t wrapAt_ = std::string::npos;
    std::string wrapped_;
    const std::string &source() const { return wrapAt_ == std::string::npos ? document_ : wrapped_; }
    // An offset in what expat parses (source()) as an offset in the document.
    size_t original(size_t offset) const {
        if (wrapAt_ == std::string::npos || offset <= wrapAt_) return offset;
        size_t inserted = std::strlen(kWrapOpen);
        return std::min(document_.size(), offset < wrapAt_ + inserted ? wrapAt_ : offset - inserted);
    }
    XML_Parser parser_ = nullptr;
    std::vector<size_t> lineStarts_;
    mutable SsmlPlace lastPlace_{0, 0, 0};   // the place found last, to count on from
    SsmlInput result_;
    VoiceState state_;
    std::vector<OpenElement> open_;
    int skipDepth_ = 0;
    bool spacePending_ = false;
    DocumentSpan spaceSpan_;
    bool lastIsSpace_ = true;   // nothing written yet counts as a blank: leading blanks go
    bool sawRoot_ = false;
    std::unordered_map<std::string, uint32_t> markNumbers_;   // a name's number, without a walk of the names
};

// expat passes names and values in turn, ended by a null pointer, hence the step of 2. The name is
// compared whole, prefix included, as "xml:lang" needs.
const char *attribute(const char **attributes, const char *name) {
    for (size_t i = 0; attributes[i] != nullptr; i += 2)
        if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
    return nullptr;
}

// The element's name without a namespace prefix.
std::string localName(const char *name) {
    // The parser is created without namespace handling, so a prefixed name such as "ssml:break"
    // arrives whole.
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// expat reads UTF-8, UTF-16, ISO-8859-1 and ASCII itself; these two single-byte code pages,
// the module's own and Latin-9, are given to it as tables.
int XMLCALL SsmlReader::onUnknownEncoding(void *, const XML_Char *name, XML_Encoding *info) {
    std::string encoding;
    for (const char *c = name; *c; ++c) encoding += char(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    bool windows = encoding == "windows-1252" || encoding == "cp1252";
    bool latin9 = encoding == "iso-8859-15" || encoding == "iso8859-15" || encoding == "latin-9" || encoding == "latin9";
    if (!windows && !latin9) return XML_STATUS_ERROR;
    static const unsigned short kLatin9[][2] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
                                                {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}};
    for (int byte = 0; byte < 256; ++byte)
        info->map[byte] = int(windows ? codePointOfWindows1252(static_cast<unsigned char>(byte)) : unsigned(byte));
    if (latin9)
        for (const auto &pair : kLatin9) info->map[pair[0]] = pair[1];
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

void SsmlReader::indexLines() {
    lineStarts_.push_back(0);
    for (size_t i = 0; i < document_.size(); ++i)
        if (document_[i] == '\n') lineStarts_.push_back(i + 1);
}

SsmlPlace SsmlReader::placeOf(size_t offset) const {
    offset = std::min(offset, document_.size());
    size_t line = size_t(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) - lineStarts_.begin());
    size_t start = lineStarts_[line - 1];
    // Places are asked for in document order: the columns are counted on from the last one
    // on the same line, so that a long line with many warnings is read once.
    int column = 1;
    if (lastPlace_.line == int(line) && lastPlace_.offset >= start && lastPlace_.offset <= offset) {
        start = lastPlace_.offset;
        column = lastPlace_.column;
    }
    for (size_t i = start; i < offset; ++i)
        if ((static_cast<unsigned char>(document_[i]) & 0xC0) != 0x80) column++;
    lastPlace_ = {offset, int(line), column};
    return lastPlace_;
}

DocumentSpan spanOf(size_t start, size_t end) { return {uint32_t(start), uint32_t(end)}; }

DocumentSpan SsmlReader::currentSpan() const {
    long index = long(XML_GetCurrentByteIndex(parser_));
    if (index < 0) return spanOf(document_.size(), document_.size());
    return spanOf(original(size_t(index)), original(size_t(index) + size_t(XML_GetCurrentByteCount(parser_))));
}

void SsmlReader::emit(const std::string &code, DocumentSpan span) {
    // A blank read before the tag has to be written before its code. lastIsSpace_ is left alone by
    // the code itself, so in "a <mark name="x"/> b" the blank after the mark is dropped and only
    // the one before it stays.
    flushSpace();
    result_.text += code;
    // One entry for each byte of the code, all pointing at the tag that caused it.
    result_.origin.insert(result_.origin.end(), code.size(), span);
}

// A blank waits until a character follows, so that runs of XML white space, and white space
// at the ends, become at most one blank.
void SsmlReader::flushSpace() {
    if (!spacePending_) return;
    spacePending_ = false;
    if (lastIsSpace_) return;
    result_.text += ' ';
    result_.origin.push_back(spaceSpan_);
    lastIsSpace_ = true;
}

void SsmlReader::appendCharacter(unsigned long codePoint, DocumentSpan span) {
    if (isXmlSpace(codePoint)) {
        if (!spacePending_) spaceSpan_ = span;
        else spaceSpan_.end = span.end;
        spacePending_ = true;
        return;
    }
    int byte = windows1252Byte(codePoint);
    // Control bytes are refused as well, so characters from the document never bring in an ESC,
    // the byte that opens every code written here.
    if (byte < 0 || byte < 0x20 || byte == 0x7F) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04lX", codePoint);
        warn(span.start, std::string("the character ") + name + " has no place in Windows-1252; it is left out");
        // Leaves a waiting blank as it is: white space on both sides of a dropped character still
        // becomes one blank.
        return;
    }
    flushSpace();
    result_.text += char(byte);
    result_.origin.push_back(span);
    lastIsSpace_ = false;
}

// Text whose code points come with the document bytes each stands for.
void SsmlReader::appendText(const std::string &utf8, const std::vector<DocumentSpan> &spans) {
    size_t at = 0, index = 0;
    while (at < utf8.size()) {
        unsigned long codePoint = 0;
        size_t length = utf8Decode(utf8, at, codePoint);
        // A byte that does not decode counts as one replacement character, so the loop moves on.
        if (length == 0) length = 1, codePoint = 0xFFFD;
        // When there are fewer spans than characters, the last span serves for the rest. That is
        // how one span can stand behind a whole alias or entity.
        appendCharacter(codePoint, spans[std::min(index, spans.size() - 1)]);
        at += length;
        index++;
    }
}

void SsmlReader::characters(const char *text, int length) {
    if (skipDepth_ > 0 || open_.empty()) return;
    std::string data(text, size_t(length));
    DocumentSpan event = currentSpan();
    std::string raw = document_.substr(event.start, event.end - event.start);
    std::vector<DocumentSpan> spans;
    if (raw == data) {
        // Plain text: each character stands for its own bytes.
        for (size_t at = 0; at < data.size();) {
            unsigned long codePoint;
            size_t n = std::max<size_t>(1, utf8Decode(data, at, codePoint));
            spans.push_back(spanOf(event.start + at, event.start + at + n));
            at += n;
        }
    } else {
        // An entity or character reference, or a line end that XML made one LF: the whole
        // event stands behind each character.
        spans.push_back(event);
    }
    appendText(data, spans);
}

void SsmlReader::emitChanges(const VoiceState &from, const VoiceState &to, DocumentSpan span) {
    if (from.spellDepth > 0 && to.spellDepth == 0) emit(tagCode(kMarkerSpell, kSpellKeywords[0]), span);
    if (from.rate != to.rate) emit(tagCode(kMarkerRate, std::to_string(to.rate)), span);
    if (from.pitch != to.pitch) emit(tagCode(kMarkerPitch, std::to_string(to.pitch)), span);
    if (from.volume != to.volume) emit(tagCode(kMarkerVolume, std::to_string(to.volume)), span);
    if (from.speakerLetter != to.speakerLetter || from.speakerNumber != to.speakerNumber)
        emit(tagCode(kMarkerSpeaker, to.speakerLetter + std::to_string(to.speakerNumber)), span);
    if (from.spellDepth == 0 && to.spellDepth > 0) emit(tagCode(kMarkerSpell, kSpellKeywords[1]), span);
}

void SsmlReader::checkLanguage(const char **attributes, size_t at) {
    const char *lang = attribute(attributes, "xml:lang");
    if (lang == nullptr) return;
    std::string code = lang;
    // Takes "es", "es-MX" and "ES_es" but not "est". Other languages only lead to a warning; no
    // setting changes.
    if (code.size() >= 2 && (code[0] == 'e' || code[0] == 'E') && (code[1] == 's' || code[1] == 'S') &&
        (code.size() == 2 || code[2] == '-' || code[2] == '_'))
        return;
    warn(at, "xml:lang=\"" + code + "\": the module reads Spanish only; the text is read as Spanish");
}

void SsmlReader::startProsody(const char **attributes, size_t at) {
    for (size_t i = 0; attributes[i] != nullptr; i += 2) {
        std::string name = attributes[i], value = trimmed(attributes[i + 1]);
        double number = 0;
        char sign = 0;
        bool understood = true;
        // Every value becomes its nearest level, half a step off at most; one further beyond
        // the outermost level than that gets the outermost, and a warning.
        auto beyond = [&](bool outside, int level) {
            if (outside)
                warn(at, "prosody " + name + "=\"" + value + "\" is beyond the module's levels; the nearest, " +
                             std::to_string(level) + ", is used");
            return level;
        };
        if (name == "rate") {
            double factor = 0;
            if (int level = keywordLevel(kRateKeywords, value)) {
                state_.rate = level;
                continue;
            }
            if (parseQuantity(value, "%", number, sign))
                factor = sign ? rateFactorOf(state_.rate) * (1 + number / 100) : number / 100;
            else if (parseQuantity(value, "", number, sign) && sign == 0) factor = number;
            else understood = false;
            if (understood)
                state_.rate = beyond(factor < kRateFactors[1] * std::sqrt(kRateFactors[1] / kRateFactors[2]) ||
                                         factor > kRateFactors[9] * std::sqrt(kRateFactors[9] / kRateFactors[8]),
                                     rateLevelOf(factor));
        } else if (name == "pitch") {
            if (int level = keywordLevel(kPitchKeywords, value)) state_.pitch = level;
            else if (relativePitchPercent(value, number)) {
                double percent = (1 + pitchPercentOf(state_.pitch) / 100) * (1 + number / 100) * 100 - 100;
                double outermost = 4.5 * kPitchPercentPerLevel;
                state_.pitch = beyond(std::fabs(percent) > outermost, pitchLevelOf(percent));
            }
            // A percentage without a sign is espeak-ng's form: read as espeak-ng hears it.
            else if (parseQuantity(value, "%", number, sign) && sign == 0) state_.pitch = espeakPitchLevelOf(number);
            else understood = false;
        } else if (name == "volume") {
            if (value == "silent") {
                state_.volume = 1;
                warn(at, "volume=\"silent\": the module has no silence; the softest volume is used");
            } else if (int level = keywordLevel(kVolumeKeywords, value)) {
                state_.volume = level;
            } else if (parseQuantity(value, "dB", number, sign) && sign != 0) {
                double decibels = volumeDecibelsOf(state_.volume) + number;
                state_.volume = beyond(std::fabs(decibels) > 4.5 * kVolumeDecibelsPerLevel, volumeLevelOf(decibels));
            } else if (parseQuantity(value, "%", number, sign) && sign == 0) {
                state_.volume = espeakVolumeLevelOf(number);   // espeak-ng's form, as it hears it
            } else if (parseQuantity(value, "", number, sign) && sign == 0 && number <= 100) {
                // The 0 to 100 scale of SSML 1.0, 50 the middle.
                state_.volume = clampLevel(std::lround(1 + number * 8 / 100));
            } else {
                understood = false;
            }
        } else {
            warn(at, "prosody " + name + "=\"" + value + "\" cannot be expressed; it is left out");
            continue;
        }
        if (!understood) warn(at, "prosody " + name + "=\"" + value + "\" is not understood; it is left out");
    }
}

// Emphasis has no code of its own; its nearest is a louder (or, reduced, softer) voice.
void SsmlReader::startEmphasis(const char **attributes, size_t at) {
    const char *level = attribute(attributes, "level");
    std::string value = level ? trimmed(level) : "moderate";
    // Steps start from the current volume, so nested emphasis adds up until it meets level 1 or 9.
    if (value == "strong") state_.volume = clampLevel(state_.volume + 2);
    else if (value == "moderate") state_.volume = clampLevel(state_.volume + 1);
    else if (value == "reduced") state_.volume = clampLevel(state_.volume - 1);
    else if (value != "none") warn(at, "emphasis level=\"" + value + "\" is not understood; the text is read plainly");
}

void SsmlReader::startVoice(const char **attributes, size_t at) {
    const char *gender = attribute(attributes, "gender");
    const char *variant = attribute(attributes, "variant");
    for (size_t i = 0; attributes[i] != nullptr; i += 2) {
        std::string name = attributes[i];
        if (name != "gender" && name != "variant" && name != "xml:lang")
            warn(at, "voice " + name + "=\"" + attributes[i + 1] +
                         "\" cannot be expressed: the module knows a speaker only by gender and number");
    }
    char letter = state_.speakerLetter;
    if (gender != nullptr) {
        std::string value = trimmed(gender);
        if (value == "female") letter = 'F';
        else if (value == "male") letter = 'M';
        else warn(at, "voice gender=\"" + value + "\" cannot be expressed; the gender stays as it was");
    }
    int number = letter != state_.speakerLetter ? 1 : state_.speakerNumber;
    if (variant != nullptr) {
        char *end = nullptr;
        long value = std::strtol(variant, &end, 10);
        if (end == variant || *end != '\0' || value < 1) {
            warn(at, std::string("voice variant=\"") + variant + "\" is not a number from 1 to 9; it is left out");
        } else {
            if (value > 9) warn(at, std::string("voice variant=\"") + variant + "\" is above 9; the speaker is 9");
            number = clampLevel(value);
        }
    }
    state_.speakerLetter = letter;
    state_.speakerNumber = number;
}

// The kinds a host's spoken forms read are kept with their place; the module spells the
// characters itself.
long SsmlReader::startSayAs(const char **attributes, size_t at) {
    static const char *const kRead[] = {"cardinal", "number", "ordinal", "date", "time", "telephone", "currency"};
    const char *interpret = attribute(attributes, "interpret-as");
    const char *format = attribute(attributes, "format");
    std::string value = interpret ? trimmed(interpret) : "";
    if (value == "characters" || value == "spell-out") {
        state_.spellDepth++;
        return -1;
    }
    for (const char *kind : kRead) {
        if (value != kind) continue;
        result_.sayAs.push_back({result_.text.size(), result_.text.size(), value, format ? trimmed(format) : ""});
        return long(result_.sayAs.size()) - 1;
    }
    warn(at, "say-as interpret-as=\"" + value + "\" cannot be expressed; the text is read as written");
    return -1;
}

// The module cuts a longer pause to this length; the reader says so where it happens.
constexpr long kLongestBreak = long(kLongestPause);

void SsmlReader::doBreak(const char **attributes, size_t at, DocumentSpan span) {
    const char *time = attribute(attributes, "time");
    const char *strength = attribute(attributes, "strength");
    long milliseconds = -1;
    if (time != nullptr) {
        std::string value = trimmed(time);
        double number = 0;
        char sign = 0;
        double scale = 0;
        if (parseQuantity(value, "ms", number, sign) && sign == 0) scale = 1;
        else if (parseQuantity(value, "s", number, sign) && sign == 0) scale = 1000;
        else warn(at, "break time=\"" + value + "\" is not understood; the strength decides");
        // A length past what a long holds would not survive the rounding: cut it first.
        if (scale > 0) milliseconds = number * scale > kLongestBreak ? kLongestBreak + 1 : std::lround(number * scale);
    }
    if (milliseconds < 0) {
        std::string value = strength ? trimmed(strength) : "medium";
        milliseconds = breakMillisecondsOf(value);
        if (milliseconds < 0) {
            warn(at, "break strength=\"" + value + "\" is not understood; a medium break is made");
            milliseconds = breakMillisecondsOf("medium");
        }
    }
    if (milliseconds == 0) return;   // strength none, or time 0: no break
    if (milliseconds > kLongestBreak) {
        warn(at, "a break above " + std::to_string(kLongestBreak) + " ms is cut to that length");
        milliseconds = kLongestBreak;
    }
    emit(tagCode(kMarkerPause, std::to_string(milliseconds)), span);
}

void SsmlReader::doMark(const char **attributes, size_t at, DocumentSpan span) {
    const char *name = attribute(attributes, "name");
    if (name == nullptr) {
        warn(at, "a mark without a name is left out");
        return;
    }
    uint32_t &number = markNumbers_[name];
    if (number == 0) {
        result_.markNames.push_back(name);
        number = uint32_t(result_.markNames.size());
    }
    emit(tagCode(kMarkerBookmark, std::to_string(number)), span);
}

void SsmlReader::startElement(const char *rawName, const char **attributes) {
    std::string name = localName(rawName);
    DocumentSpan span = currentSpan();
    size_t at = span.start;
    OpenElement element{name, state_, span, false};
    if (skipDepth_ > 0) {
        skipDepth_++;
        open_.push_back(element);
        return;
    }
    if (!sawRoot_) {
        sawRoot_ = true;
        if (name != "speak") warn(at, "the root element is <" + name + ">, not <speak>; it is read as one");
        checkLanguage(attributes, at);
        open_.push_back(element);
        return;
    }
    VoiceState before = state_;
    checkLanguage(attributes, at);   // on any element
    if (name == "prosody") startProsody(attributes, at);
    else if (name == "emphasis") startEmphasis(attributes, at);
    else if (name == "voice") startVoice(attributes, at);
    else if (name == "say-as") element.sayAs = startSayAs(attributes, at);
    else if (name == "break") doBreak(attributes, at, span);
    else if (name == "mark") doMark(attributes, at, span);
    else if (name == "sub") {
        const char *alias = attribute(attributes, "alias");
        if (alias == nullptr) {
            warn(at, "a sub without an alias: its text is read");
        } else {
            std::string text = alias;
            appendText(text, {span});
            element.skipsContent = true;
        }
    } else if (name == "phoneme")
        warn(at, "phoneme cannot be expressed: the module takes no pronunciations; the text is read as written");
    else if (name == "audio")
        warn(at, "audio cannot be played by the module; its text is read instead");
    else if (name == "lexicon" || name == "lookup")
        warn(at, "<" + name + "> cannot be expressed: the module has its own lexicon; " +
                     (name == "lexicon" ? "it is left out" : "the text is read with that"));
    else if (name == "meta" || name == "metadata" || name == "desc") element.skipsContent = true;
    else if (name == "w" || name == "token") {
        if (const char *role = attribute(attributes, "role"))
            warn(at, "<" + name + " role=\"" + role +
                         "\"> cannot be expressed: the module has no word roles; the text is read as written");
    } else if (name != "s" && name != "p" && name != "lang")
        warn(at, "the element <" + name + "> is unknown; its text is read");
    emitChanges(before, state_, span);
    if (element.skipsContent) skipDepth_ = 1;
    open_.push_back(element);
}

void SsmlReader::endElement(const char *rawName) {
    (void)rawName;
    if (open_.empty()) return;
    OpenElement element = open_.back();
    open_.pop_back();
    if (skipDepth_ > 0 && --skipDepth_ > 0) return;
    DocumentSpan span = currentSpan();
    if (span.end == span.start) span = element.startTag;   // <break/>: one tag both opens and closes
    if (element.sayAs >= 0) result_.sayAs[size_t(element.sayAs)].end = result_.text.size();
    VoiceState inside = state_;
    state_ = element.before;
    emitChanges(inside, state_, span);
    if (element.name == "s") {
        emit("\x1B" "E", span);
    } else if (element.name == "p" && !result_.text.empty()) {
        // A blank line: the module's own paragraph end, which always ends a sentence.
        spacePending_ = false;
        result_.text += "\n\n";
        result_.origin.insert(result_.origin.end(), 2, span);
        lastIsSpace_ = true;
    }
}

SsmlInput SsmlReader::read() {
    parser_ = XML_ParserCreate(nullptr);
    if (parser_ == nullptr) {
        result_.error = "out of memory";
        return result_;
    }
    // The text is rarely longer than the document: room for both at once spares the copies
    // that growing would make, sixteen bytes of origins for every byte.
    result_.text.reserve(source().size());
    result_.origin.reserve(source().size());
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, onStart, onEnd);
    XML_SetCharacterDataHandler(parser_, onText);
    XML_SetExternalEntityRefHandler(parser_, onExternalEntity);
    XML_SetSkippedEntityHandler(parser_, onSkippedEntity);
    XML_SetUnknownEncodingHandler(parser_, onUnknownEncoding, nullptr);
    bool parsed = XML_Parse(parser_, source().data(), int(source().size()), 1) == XML_STATUS_OK;
    if (!parsed) {
        SsmlInput failed;
        failed.error = XML_ErrorString(XML_GetErrorCode(parser_));
        long index = long(XML_GetCurrentByteIndex(parser_));
        failed.errorPlace = placeOf(index < 0 ? document_.size() : original(size_t(index)));
        XML_ParserFree(parser_);
        return failed;
    }
    XML_ParserFree(parser_);
    result_.ok = true;
    // Moved, not copied: the text's origins are sixteen bytes for every byte.
    return std::move(result_);
}

}  // namespace

// Maps a byte range of the text to the smallest document range that covers it, markup in between
// included: in "<speak>a<w>b</w></speak>" the text "ab" gives 7 to 12. A negative start counts as
// 0, a start past the end gives an empty span after the last origin, and a length of 0 or less an
// empty one at the start.
DocumentSpan SsmlInput::documentSpan(int32_t start, int32_t length) const {
    if (origin.empty()) return {};
    size_t first = size_t(std::max(0, start));
    if (first >= origin.size()) return {origin.back().end, origin.back().end};
    if (length <= 0) return {origin[first].start, origin[first].start};
    size_t last = std::min(origin.size(), first + size_t(length));
    DocumentSpan span = origin[first];
    for (size_t i = first; i < last; ++i) {
        span.start = std::min(span.start, origin[i].start);
        span.end = std::max(span.end, origin[i].end);
    }
    return span;
}

namespace {

// Where a document's root element would start: after a byte order mark, the XML
// declaration, comments, processing instructions, a document type and blanks.
size_t rootStart(const std::string &document) {
    size_t at = document.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (;;) {
        at = document.find_first_not_of(" \t\r\n", at);
        if (at == std::string::npos) return document.size();
        const char *close = document.compare(at, 4, "<!--") == 0   ? "-->"
                            : document.compare(at, 2, "<?") == 0   ? "?>"
                            : document.compare(at, 9, "<!DOCTYPE") == 0 ? ">"
                                                                        : nullptr;
        if (close == nullptr) return at;
        size_t end = document.find(close, at);
        if (end == std::string::npos) return at;
        at = end + std::strlen(close);
    }
}

}  // namespace

SsmlInput readSsml(const std::string &document) {
    SsmlInput input = SsmlReader(document).read();
    size_t root = rootStart(document);
    if (input.ok || document.compare(root, 6, "<speak") == 0) return input;
    // Text, or several elements, without a root: espeak-ng reads such a fragment as the
    // content of a <speak>, and so does the bridge, saying so.
    SsmlInput fragment = SsmlReader(document, root).read();
    if (!fragment.ok) return fragment;   // its error is at the fault, not at the first byte
    SsmlPlace place = fragment.errorPlace;
    place.offset = root;
    place.line = 1 + int(std::count(document.begin(), document.begin() + long(root), '\n'));
    size_t lineStart = document.rfind('\n', root == 0 ? 0 : root - 1);
    place.column = 1 + int(root - (lineStart == std::string::npos || root == 0 ? 0 : lineStart + 1));
    fragment.warnings.insert(fragment.warnings.begin(),
                             {place, "no root element: read as the content of a <speak>, as espeak-ng reads it"});
    return fragment;
}

int rateLevelOf(double factor) {
    // The logarithm below needs a positive factor.
    if (factor <= 0) return 1;
    int best = 1;
    // Distances are compared as ratios, so being 10% too fast weighs about as much as being 10%
    // too slow. Table entry 0 is only filler and must stay out of the search. Factors beyond the
    // table end at the nearest level: 2.5 gives 9.
    for (int level = 2; level <= 9; ++level)
        if (std::fabs(std::log(factor / kRateFactors[level])) < std::fabs(std::log(factor / kRateFactors[best])))
            best = level;
    return best;
}

double rateFactorOf(int level) { return kRateFactors[clampLevel(level)]; }

// Halves round away from the default: +25% is 2.5 steps, so 3, giving level 8, and -25% gives
// level 2.
int pitchLevelOf(double percent) { return clampLevel(kDefaultLevel + std::lround(percent / kPitchPercentPerLevel)); }

double pitchPercentOf(int level) { return (clampLevel(level) - kDefaultLevel) * kPitchPercentPerLevel; }

int volumeLevelOf(double decibels) {
    return clampLevel(kDefaultLevel + std::lround(decibels / kVolumeDecibelsPerLevel));
}

double volumeDecibelsOf(int level) { return (clampLevel(level) - kDefaultLevel) * kVolumeDecibelsPerLevel; }

// Measured with espeak-ng 1.51's Spanish voice (the median pitch of a sentence, the RMS
// level of its voiced frames, the length of its sound). Its rate is heard as written up to
// 130 %, and faster less than it is told. Its pitch scale is not the pitch: 0 % is the
// lowest it goes (-34 %), 200 % the highest (+66 %). Its volume is linear amplitude up to
// 300 %, where it stops (+8 dB), so levels 8 and 9 fall short of +9 and +12 dB.
const int kEspeakRates[10] = {0, 50, 60, 70, 85, 100, 115, 130, 160, 220};
const int kEspeakPitches[10] = {0, 0, 15, 48, 77, 100, 120, 139, 153, 168};
const int kEspeakVolumes[10] = {0, 25, 35, 50, 70, 100, 141, 200, 250, 300};

int espeakRatePercentOf(int level) { return kEspeakRates[clampLevel(level)]; }
int espeakPitchPercentOf(int level) { return kEspeakPitches[clampLevel(level)]; }
int espeakVolumePercentOf(int level) { return kEspeakVolumes[clampLevel(level)]; }

namespace {

int nearestLevel(const int (&table)[10], double percent) {
    int best = 1;
    for (int level = 2; level <= 9; ++level)
        if (std::fabs(percent - table[level]) < std::fabs(percent - table[best])) best = level;
    return best;
}

}  // namespace

int espeakPitchLevelOf(double percent) { return nearestLevel(kEspeakPitches, percent); }
int espeakVolumeLevelOf(double percent) { return nearestLevel(kEspeakVolumes, percent); }

// Unlike keywordLevel it returns -1 for an unknown word, since 0 is the real length of "none".
// speech.cpp also takes the length of a strong break from here, so a changed value alters the
// silence written there.
int breakMillisecondsOf(const std::string &strength) {
    static const Keyword kStrengths[] = {{"none", 0},      {"x-weak", 100},  {"weak", 250},
                                         {"medium", 400},  {"strong", 700},  {"x-strong", 1200}};
    for (const Keyword &keyword : kStrengths)
        if (strength == keyword.name) return keyword.level;
    return -1;
}
