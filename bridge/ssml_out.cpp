// SPDX-License-Identifier: MIT
#include "ssml_out.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "code_pages.h"
#include "ssml_in.h"

namespace {

const char kSpeakOpen[] = "<speak version=\"1.1\" xmlns=\"http://www.w3.org/2001/10/synthesis\" xml:lang=\"es\">";

// Rounds to a whole percent. The sign matters in SSML: pitch "+10%" is a relative change, while a
// rate is a plain percentage of the default.
std::string percent(double value, bool withSign) {
    char text[32];
    std::snprintf(text, sizeof text, withSign ? "%+.0f%%" : "%.0f%%", value);
    return text;
}

std::string decibels(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.0fdB", value);
    return text;
}

const char *styleName(uint32_t code) {
    static const char *const kNames[] = {"normal", "calm", "monotone", "whisper", "noprosody",
                                         "computer", "excited", "singing", "loud"};
    return code < 9 ? kNames[code] : "unknown";
}

}  // namespace

std::string base64Encoded(const std::string &bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned n = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += kDigits[n >> 18], out += kDigits[(n >> 12) & 63], out += kDigits[(n >> 6) & 63], out += kDigits[n & 63];
    }
    if (i + 1 == bytes.size()) {
        unsigned n = (unsigned char)bytes[i] << 16;
        out += kDigits[n >> 18], out += kDigits[(n >> 12) & 63], out += "==";
    } else if (i + 2 == bytes.size()) {
        unsigned n = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += kDigits[n >> 18], out += kDigits[(n >> 12) & 63], out += kDigits[(n >> 6) & 63], out += '=';
    }
    return out;
}

namespace {

// Shifting the value out byte by byte gives the order WAV needs whatever the machine's own byte
// order.
void putLittleEndian(std::string &out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string xmlEscaped(const std::string &text, LineEnds lineEnds) {
    bool references = lineEnds == LineEnds::References;
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\n': out += references ? "&#10;" : "\n"; break;
            case '\r': out += references ? "&#13;" : "\r"; break;
            default: out += c;
        }
    }
    return out;
}

// The digit of a beep or tone from the summary's second byte ('0'-'9', 'a'-'f').
int digitOf(uint32_t summary) {
    int c = int((summary >> 8) & 0xFF);
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

int beepFrequency(int digit) { return 880 + 110 * digit; }
// Six steps make an octave: digit 0 is 220 Hz, 6 is 440 and 15 is 1245, well under half the 8 kHz
// sample rate.
int toneFrequency(int digit) { return int(std::lround(220 * std::pow(2.0, digit / 6.0))); }

std::string wavHeader(uint32_t sampleRate, uint32_t bitsPerSample, uint32_t dataBytes) {
    const uint32_t sampleBytes = bitsPerSample / 8;
    std::string wav = "RIFF";
    putLittleEndian(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    putLittleEndian(wav, 16, 4);
    putLittleEndian(wav, 1, 2);   // PCM
    putLittleEndian(wav, 1, 2);   // mono
    putLittleEndian(wav, sampleRate, 4);
    putLittleEndian(wav, sampleRate * sampleBytes, 4);
    putLittleEndian(wav, sampleBytes, 2);
    putLittleEndian(wav, bitsPerSample, 2);
    wav += "data";
    putLittleEndian(wav, dataBytes, 4);
    return wav;
}

std::string toneDataUri(int frequency, int milliseconds) {
    // 8 kHz, 8 bits: small enough to travel inside the document.
    const uint32_t rate = 8000, count = rate * uint32_t(milliseconds) / 1000;
    std::string wav = wavHeader(rate, 8, count);
    for (uint32_t i = 0; i < count; ++i)
        wav += char(128 + std::lround(90 * std::sin(2 * M_PI * frequency * double(i) / rate)));
    return "data:audio/wav;base64," + base64Encoded(wav);
}

std::string SsmlWriter::markName(uint32_t number) const {
    if (markNames_ != nullptr && number >= 1 && number <= markNames_->size()) return (*markNames_)[number - 1];
    return std::to_string(number);
}

// The settings in force as a <prosody> start tag, or nothing when they are the defaults.
std::string SsmlWriter::prosodyOpening() const {
    bool espeak = profile_ == SsmlProfile::EspeakNg;
    std::string attributes;
    auto add = [&](const char *name, const std::string &value) {
        attributes += std::string(" ") + name + "=\"" + value + "\"";
    };
    if (settings_.rate != kDefaultLevel)
        add("rate", percent(espeak ? espeakRatePercentOf(settings_.rate) : rateFactorOf(settings_.rate) * 100, false));
    if (settings_.pitch != kDefaultLevel) {
        if (!espeak) add("pitch", percent(pitchPercentOf(settings_.pitch), true));
        else add("pitch", percent(espeakPitchPercentOf(settings_.pitch), false));
        // The pitch setting alone reaches -34 %; a narrower range brings the median lower.
        if (espeak && settings_.pitch <= 1) add("range", "50%");
    }
    if (settings_.volume != kDefaultLevel) {
        if (!espeak) add("volume", decibels(volumeDecibelsOf(settings_.volume)));
        else add("volume", percent(espeakVolumePercentOf(settings_.volume), false));
    }
    return attributes.empty() ? "" : "<prosody" + attributes + ">";
}

// The element for a tag inside a chunk; prosody tags change the settings and give nothing
// here (the caller reopens <prosody>).
std::string SsmlWriter::tagElement(const BridgeTag &tag) {
    // For prosody tags the low half of the value picks the setting and the high half holds its new
    // value. Rate and pitch arrive as digit characters, so 0x37 is level 7; volume is used as it
    // comes.
    uint32_t high = tag.value >> 16;
    switch (tag.type) {
        case kTagBookmark: return "<mark name=\"" + xmlEscaped(markName(tag.value)) + "\"/>";
        case kTagPause: return "<break time=\"" + std::to_string(tag.value) + "ms\"/>";
        case kTagWait: return "<break strength=\"strong\"/>";
        case kTagProsody:
            switch (tag.value & 0xFFFF) {
                case kProsodyRate: settings_.rate = int(high) - 0x30; return "";
                case kProsodyPitch: settings_.pitch = int(high) - 0x30; return "";
                case kProsodyVolume: settings_.volume = int(high); return "";
                case kProsodyS: return "<!-- S value " + std::to_string(int(high) - 0x30) + " -->";
                case kProsodyStyle: return std::string("<!-- style ") + styleName(high) + " -->";
                default: return "";
            }
        default: return "";
    }
}

std::string SsmlWriter::standalone(const BridgeChunk &chunk) {
    uint32_t summary = chunk.tags[0].value;
    int digit = digitOf(summary);
    uint32_t kind = summary & 0xFF;
    switch (kind) {
        case kKindBeep:
        case kKindTone: {
            bool beep = kind == kKindBeep;
            int frequency = beep ? beepFrequency(digit) : toneFrequency(digit);
            int milliseconds = beep ? kBeepMilliseconds : kToneMilliseconds;
            std::string name = (beep ? "beep " : "tone ") + std::to_string(digit);
            // espeak-ng reads a data: address aloud; it hears the tone's length as silence.
            if (profile_ == SsmlProfile::EspeakNg)
                return (toneBreaks_ ? "<break time=\"" + std::to_string(milliseconds) + "ms\"/>" : std::string()) +
                       "<!-- " + name + ": " + std::to_string(frequency) + " Hz, " + std::to_string(milliseconds) +
                       " ms -->";
            // No text inside: an engine that cannot play it says nothing in its place.
            return "<audio src=\"" + toneDataUri(frequency, milliseconds) + "\"><!-- " + name + " --></audio>";
        }
        case kKindArticulation: return "<!-- articulation " + xmlEscaped(chunk.text) + " -->";
        case kKindName: return "<!-- name code " + xmlEscaped(utf8FromWindows1252(chunk.text)) + " -->";
        case kKindReset: settings_ = Settings(); return "<!-- reset to defaults -->";
        default: return "";
    }
}

namespace {

// Closing brackets and quotes, and the stops: none of them begins another.
const char *const kClosers[] = {")", "]", "}", "\"", "'", "\xC2\xBB", "\xE2\x80\x9D", "\xE2\x80\x99"};
const char *const kStops[] = {".", ",", ";", ":", "!", "?", "\xE2\x80\xA6"};

// The length of the first of `marks` at `at`, 0 for none.
template <size_t N>
size_t markAt(const std::string &utf8, size_t at, const char *const (&marks)[N]) {
    for (const char *mark : marks) {
        size_t length = std::strlen(mark);
        if (utf8.compare(at, length, mark) == 0) return length;
    }
    return 0;
}

// Punctuation that closes what comes before it. espeak-ng names a full stop that follows
// a mark or a setting's end ("punto"); a mark or setting there goes after the run.
size_t closingPunctuationAt(const std::string &utf8, size_t at) {
    size_t length = markAt(utf8, at, kStops);
    return length != 0 ? length : markAt(utf8, at, kClosers);
}

// espeak-ng, in SSML mode, names a full stop that ends an utterance after a closing quote,
// a bracket or a blank («Esperad un momento». gives "punto"), though not one before them:
// the stop goes before them. The text keeps its length, so places after it hold.
void stopBeforeClosingMarks(std::string &utf8) {
    size_t end = utf8.find_last_not_of(' ');
    if (end == std::string::npos || utf8[end] != '.' || (end > 0 && utf8[end - 1] == '.')) return;
    size_t start = end;
    for (bool found = true; found;) {
        found = start > 0 && utf8[start - 1] == ' ';   // spelled letters end with a blank
        if (found) {
            --start;
            continue;
        }
        for (const char *closer : kClosers) {
            size_t length = std::strlen(closer);
            if (start >= length && utf8.compare(start - length, length, closer) == 0) {
                start -= length;
                found = true;
                break;
            }
        }
    }
    if (start == end) return;
    utf8.erase(end, 1);
    utf8.insert(start, 1, '.');
}

}  // namespace

const std::vector<InputCode> &SsmlWriter::codesOf(const std::string &input) {
    if (codesInput_ != &input || codesInputSize_ != input.size()) {
        codes_ = findInputCodes(input);
        codesInput_ = &input;
        codesInputSize_ = input.size();
    }
    return codes_;
}

// The words as the engine is to say them. Spoken forms that SSML has elements for go here.
// The one place where text becomes markup: a host's writer marks its own rewrites (<sub>).
std::string SsmlWriter::spokenText(const DecodedChunk &decoded, size_t from, size_t to) const {
    return textWriter_ ? textWriter_(decoded, from, to) : xmlEscaped(decoded.utf8.substr(from, to - from));
}

std::string SsmlWriter::content(const BridgeChunk &chunk, const std::string &input) {
    if (chunk.tags.empty()) return "";
    const BridgeTag &summary = chunk.tags[0];
    uint32_t letter = (summary.value >> 16) & 0xFF, number = summary.value >> 24;
    if (letter == 1 || letter == 2) settings_.speakerLetter = letter == 1 ? 'M' : 'F';
    if (number != 0) settings_.speakerNumber = int(number);

    std::string body;
    uint32_t kind = summary.value & 0xFF;
    if (kind != kKindText) {
        // The tags of codes written just before a standalone code come with it.
        for (size_t i = 1; i < chunk.tags.size(); ++i) body += tagElement(chunk.tags[i]);
        body += standalone(chunk);
    } else {
        DecodedChunk decoded = decodeChunk(chunk, input, codesOf(input));
        std::map<size_t, std::vector<const BridgeTag *>> at;
        for (size_t i = 1; i < chunk.tags.size(); ++i) {
            long p = std::max(0L, std::min(long(chunk.text.size()), chunkPosition(chunk, chunk.tags[i])));
            size_t offset = decoded.textAt[size_t(p)];
            for (size_t length; (length = closingPunctuationAt(decoded.utf8, offset)) != 0;) offset += length;
            at[offset].push_back(&chunk.tags[i]);
        }
        if (profile_ == SsmlProfile::EspeakNg) stopBeforeClosingMarks(decoded.utf8);
        std::string prosody = prosodyOpening();
        body += prosody;
        size_t written = 0, opened = body.size();   // where the <prosody> in force ends
        for (auto &[offset, tags] : at) {
            body += spokenText(decoded, written, offset);
            written = offset;
            // The settings that change at one place give one new <prosody>, and the marks
            // and breaks there go inside it, before the word they stand before.
            std::string elements;
            for (const BridgeTag *tag : tags) elements += tagElement(*tag);
            if (prosodyOpening() != prosody) {
                // A <prosody> with nothing in it yet is replaced, not closed.
                if (body.size() == opened) body.resize(opened - prosody.size());
                else if (!prosody.empty()) body += "</prosody>";
                prosody = prosodyOpening();
                body += prosody;
                opened = body.size();
            }
            body += elements;
        }
        std::string rest = spokenText(decoded, written, decoded.utf8.size());
        if (rest.empty() && body.size() == opened) body.resize(opened - prosody.size());
        else if (body += rest, !prosody.empty()) body += "</prosody>";
    }
    if (!voiceElements_) return body;
    return std::string("<voice gender=\"") + (settings_.speakerLetter == 'F' ? "female" : "male") + "\" variant=\"" +
           std::to_string(settings_.speakerNumber) + "\">" + body + "</voice>";
}

std::string SsmlWriter::write(const BridgeChunk &chunk, const std::string &input) {
    return kSpeakOpen + content(chunk, input) + "</speak>";
}

std::string SsmlWriter::documentStart() { return std::string(kSpeakOpen) + "\n"; }
std::string SsmlWriter::documentEnd() { return "</speak>\n"; }

std::string SsmlWriter::part(const BridgeChunk &chunk, const std::string &input) {
    std::string inside = content(chunk, input);
    if (chunkKind(chunk) != kKindText) return inside + "\n";
    const char *element = chunk.endsParagraph ? "p" : "s";
    return std::string("<") + element + ">" + inside + "</" + element + ">\n";
}
