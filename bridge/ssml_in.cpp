// SPDX-License-Identifier: MIT
#include "ssml_in.h"

#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "code_pages.h"

namespace {

// Levels 1 to 9 against what they stand for. The rates are factors of the default rate,
// the pitches percent changes and the volumes dB changes; each level is one step an ear
// can tell apart, and 5 is the default.
const double kRateFactors[10] = {0, 0.5, 0.6, 0.7, 0.85, 1.0, 1.15, 1.3, 1.5, 1.8};
constexpr double kPitchPercentPerLevel = 10.0;
constexpr double kVolumeDecibelsPerLevel = 3.0;

int clampLevel(long level) { return int(std::min(9L, std::max(1L, level))); }

struct Keyword {
    const char *name;
    int level;
};

const Keyword kRateKeywords[] = {{"x-slow", 1}, {"slow", 3}, {"medium", 5}, {"fast", 7}, {"x-fast", 9}, {"default", 5}};
const Keyword kPitchKeywords[] = {{"x-low", 1}, {"low", 3}, {"medium", 5}, {"high", 7}, {"x-high", 9}, {"default", 5}};
const Keyword kVolumeKeywords[] = {{"x-soft", 1}, {"soft", 3}, {"medium", 5}, {"loud", 7}, {"x-loud", 9}, {"default", 5}};

template <size_t N>
int keywordLevel(const Keyword (&keywords)[N], const std::string &value) {
    for (const Keyword &keyword : keywords)
        if (value == keyword.name) return keyword.level;
    return 0;
}

// A number with an optional sign and the given unit after it ("+20%", "1.5", "-3dB").
// `sign` is '+', '-' or 0.
bool parseQuantity(const std::string &value, const std::string &unit, double &number, char &sign) {
    if (value.size() <= unit.size() || value.compare(value.size() - unit.size(), unit.size(), unit) != 0) return false;
    std::string digits = value.substr(0, value.size() - unit.size());
    sign = 0;
    if (digits[0] == '+' || digits[0] == '-') {
        sign = digits[0];
        digits.erase(0, 1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789.") != std::string::npos) return false;
    char *end = nullptr;
    number = std::strtod(digits.c_str(), &end);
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
    double number = 0;
    char sign = 0;
    if (parseQuantity(value, "%", number, sign) && sign != 0) {
        percent = number;
        return true;
    }
    if (parseQuantity(value, "st", number, sign) && sign != 0) {
        percent = (std::pow(2.0, number / 12) - 1) * 100;
        return true;
    }
    return false;
}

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
};

class SsmlReader {
public:
    explicit SsmlReader(const std::string &document) : document_(document) { indexLines(); }

    SsmlInput read();

private:
    static void XMLCALL onStart(void *user, const XML_Char *name, const XML_Char **attributes) {
        static_cast<SsmlReader *>(user)->startElement(name, attributes);
    }
    static void XMLCALL onEnd(void *user, const XML_Char *name) { static_cast<SsmlReader *>(user)->endElement(name); }
    static void XMLCALL onText(void *user, const XML_Char *text, int length) {
        static_cast<SsmlReader *>(user)->characters(text, length);
    }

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
    void startSayAs(const char **attributes, size_t at);
    void doBreak(const char **attributes, size_t at, DocumentSpan span);
    void doMark(const char **attributes, size_t at, DocumentSpan span);
    void checkLanguage(const char **attributes, size_t at);

    const std::string &document_;
    XML_Parser parser_ = nullptr;
    std::vector<size_t> lineStarts_;
    SsmlInput result_;
    VoiceState state_;
    std::vector<OpenElement> open_;
    int skipDepth_ = 0;
    bool spacePending_ = false;
    DocumentSpan spaceSpan_;
    bool lastIsSpace_ = true;   // nothing written yet counts as a blank: leading blanks go
    bool sawRoot_ = false;
};

const char *attribute(const char **attributes, const char *name) {
    for (size_t i = 0; attributes[i] != nullptr; i += 2)
        if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
    return nullptr;
}

// The element's name without a namespace prefix.
std::string localName(const char *name) {
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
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
    int column = 1;
    for (size_t i = start; i < offset; ++i)
        if ((static_cast<unsigned char>(document_[i]) & 0xC0) != 0x80) column++;
    return {offset, int(line), column};
}

DocumentSpan SsmlReader::currentSpan() const {
    long index = long(XML_GetCurrentByteIndex(parser_));
    if (index < 0) return {document_.size(), document_.size()};
    return {size_t(index), size_t(index) + size_t(XML_GetCurrentByteCount(parser_))};
}

void SsmlReader::emit(const std::string &code, DocumentSpan span) {
    flushSpace();
    result_.text += code;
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
    if (byte < 0 || byte < 0x20 || byte == 0x7F) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04lX", codePoint);
        warn(span.start, std::string("the character ") + name + " has no place in Windows-1252; it is left out");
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
        if (length == 0) length = 1, codePoint = 0xFFFD;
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
            spans.push_back({event.start + at, event.start + at + n});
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
    if (from.spellDepth > 0 && to.spellDepth == 0) emit("\x1B\\Spell=off\\", span);
    if (from.rate != to.rate) emit("\x1B\\Rate=" + std::to_string(to.rate) + "\\", span);
    if (from.pitch != to.pitch) emit("\x1B\\Pit=" + std::to_string(to.pitch) + "\\", span);
    if (from.volume != to.volume) emit("\x1B\\Vol=" + std::to_string(to.volume) + "\\", span);
    if (from.speakerLetter != to.speakerLetter || from.speakerNumber != to.speakerNumber)
        emit(std::string("\x1B\\Spk=") + to.speakerLetter + std::to_string(to.speakerNumber) + "\\", span);
    if (from.spellDepth == 0 && to.spellDepth > 0) emit("\x1B\\Spell=on\\", span);
}

void SsmlReader::checkLanguage(const char **attributes, size_t at) {
    const char *lang = attribute(attributes, "xml:lang");
    if (lang == nullptr) return;
    std::string code = lang;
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
        if (name == "rate") {
            if (int level = keywordLevel(kRateKeywords, value)) state_.rate = level;
            else if (parseQuantity(value, "%", number, sign))
                state_.rate = rateLevelOf(sign ? rateFactorOf(state_.rate) * (1 + number / 100) : number / 100);
            else if (parseQuantity(value, "", number, sign) && sign == 0) state_.rate = rateLevelOf(number);
            else understood = false;
        } else if (name == "pitch") {
            if (int level = keywordLevel(kPitchKeywords, value)) state_.pitch = level;
            else if (relativePitchPercent(value, number))
                state_.pitch = pitchLevelOf((1 + pitchPercentOf(state_.pitch) / 100) * (1 + number / 100) * 100 - 100);
            else understood = false;
        } else if (name == "volume") {
            if (value == "silent") {
                state_.volume = 1;
                warn(at, "volume=\"silent\": the module has no silence; the softest volume is used");
            } else if (int level = keywordLevel(kVolumeKeywords, value)) {
                state_.volume = level;
            } else if (parseQuantity(value, "dB", number, sign) && sign != 0) {
                state_.volume = volumeLevelOf(volumeDecibelsOf(state_.volume) + number);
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
    checkLanguage(attributes, at);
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

void SsmlReader::startSayAs(const char **attributes, size_t at) {
    const char *interpret = attribute(attributes, "interpret-as");
    std::string value = interpret ? trimmed(interpret) : "";
    if (value == "characters" || value == "spell-out") state_.spellDepth++;
    else warn(at, "say-as interpret-as=\"" + value + "\" cannot be expressed; the text is read as written");
}

void SsmlReader::doBreak(const char **attributes, size_t at, DocumentSpan span) {
    const char *time = attribute(attributes, "time");
    const char *strength = attribute(attributes, "strength");
    long milliseconds = -1;
    if (time != nullptr) {
        std::string value = trimmed(time);
        double number = 0;
        char sign = 0;
        if (parseQuantity(value, "ms", number, sign) && sign == 0) milliseconds = std::lround(number);
        else if (parseQuantity(value, "s", number, sign) && sign == 0) milliseconds = std::lround(number * 1000);
        else warn(at, "break time=\"" + value + "\" is not understood; the strength decides");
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
    if (milliseconds > 10000000) {
        warn(at, "a break above 10000000 ms is cut to that length");
        milliseconds = 10000000;
    }
    emit("\x1B\\Pau=" + std::to_string(milliseconds) + "\\", span);
}

void SsmlReader::doMark(const char **attributes, size_t at, DocumentSpan span) {
    const char *name = attribute(attributes, "name");
    if (name == nullptr) {
        warn(at, "a mark without a name is left out");
        return;
    }
    uint32_t number = result_.markNumber(name);
    if (number == 0) {
        result_.markNames.push_back(name);
        number = uint32_t(result_.markNames.size());
    }
    emit("\x1B\\Mrk=" + std::to_string(number) + "\\", span);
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
    if (name == "prosody") startProsody(attributes, at);
    else if (name == "emphasis") startEmphasis(attributes, at);
    else if (name == "voice") startVoice(attributes, at);
    else if (name == "say-as") startSayAs(attributes, at);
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
    } else if (name == "lang") checkLanguage(attributes, at);
    else if (name == "phoneme")
        warn(at, "phoneme cannot be expressed: the module takes no pronunciations; the text is read as written");
    else if (name == "audio")
        warn(at, "audio cannot be played by the module; its text is read instead");
    else if (name == "lexicon" || name == "lookup")
        warn(at, "<" + name + "> cannot be expressed: the module has its own lexicon; " +
                     (name == "lexicon" ? "it is left out" : "the text is read with that"));
    else if (name == "meta" || name == "metadata" || name == "desc") element.skipsContent = true;
    else if (name != "s" && name != "p" && name != "w" && name != "token")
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
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, onStart, onEnd);
    XML_SetCharacterDataHandler(parser_, onText);
    bool parsed = XML_Parse(parser_, document_.data(), int(document_.size()), 1) == XML_STATUS_OK;
    if (!parsed) {
        SsmlInput failed;
        failed.error = XML_ErrorString(XML_GetErrorCode(parser_));
        long index = long(XML_GetCurrentByteIndex(parser_));
        failed.errorPlace = placeOf(index < 0 ? document_.size() : size_t(index));
        XML_ParserFree(parser_);
        return failed;
    }
    XML_ParserFree(parser_);
    result_.ok = true;
    return result_;
}

}  // namespace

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

uint32_t SsmlInput::markNumber(const std::string &name) const {
    for (size_t i = 0; i < markNames.size(); ++i)
        if (markNames[i] == name) return uint32_t(i + 1);
    return 0;
}

SsmlInput readSsml(const std::string &document) { return SsmlReader(document).read(); }

int rateLevelOf(double factor) {
    if (factor <= 0) return 1;
    int best = 1;
    for (int level = 2; level <= 9; ++level)
        if (std::fabs(std::log(factor / kRateFactors[level])) < std::fabs(std::log(factor / kRateFactors[best])))
            best = level;
    return best;
}

double rateFactorOf(int level) { return kRateFactors[clampLevel(level)]; }

int pitchLevelOf(double percent) { return clampLevel(kDefaultLevel + std::lround(percent / kPitchPercentPerLevel)); }

double pitchPercentOf(int level) { return (clampLevel(level) - kDefaultLevel) * kPitchPercentPerLevel; }

int volumeLevelOf(double decibels) {
    return clampLevel(kDefaultLevel + std::lround(decibels / kVolumeDecibelsPerLevel));
}

double volumeDecibelsOf(int level) { return (clampLevel(level) - kDefaultLevel) * kVolumeDecibelsPerLevel; }

int breakMillisecondsOf(const std::string &strength) {
    static const Keyword kStrengths[] = {{"none", 0},      {"x-weak", 100},  {"weak", 250},
                                         {"medium", 400},  {"strong", 700},  {"x-strong", 1200}};
    for (const Keyword &keyword : kStrengths)
        if (strength == keyword.name) return keyword.level;
    return -1;
}
