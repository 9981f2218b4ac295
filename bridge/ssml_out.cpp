// SPDX-License-Identifier: MIT
#include "ssml_out.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "code_pages.h"
#include "ssml_in.h"

namespace {

const char kSpeakOpen[] = "<speak version=\"1.1\" xmlns=\"http://www.w3.org/2001/10/synthesis\" xml:lang=\"es\">";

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

std::string base64(const std::string &bytes) {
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

void putLittleEndian(std::string &out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// The digit of a beep or tone from the summary's second byte ('0'-'9', 'a'-'f').
int digitOf(uint32_t summary) {
    int c = int((summary >> 8) & 0xFF);
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

}  // namespace

std::string xmlEscaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // Line ends (kept in verbatim regions) as references, so that every document
            // stays on one line.
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out += c;
        }
    }
    return out;
}

int beepFrequency(int digit) { return 880 + 110 * digit; }
int toneFrequency(int digit) { return int(std::lround(220 * std::pow(2.0, digit / 6.0))); }

std::string toneDataUri(int frequency, int milliseconds) {
    // 8 kHz, 8 bits: small enough to travel inside the document.
    const uint32_t rate = 8000, count = rate * uint32_t(milliseconds) / 1000;
    std::string wav = "RIFF";
    putLittleEndian(wav, 36 + count, 4);
    wav += "WAVEfmt ";
    putLittleEndian(wav, 16, 4), putLittleEndian(wav, 1, 2), putLittleEndian(wav, 1, 2);
    putLittleEndian(wav, rate, 4), putLittleEndian(wav, rate, 4), putLittleEndian(wav, 1, 2), putLittleEndian(wav, 8, 2);
    wav += "data";
    putLittleEndian(wav, count, 4);
    for (uint32_t i = 0; i < count; ++i)
        wav += char(128 + std::lround(90 * std::sin(2 * M_PI * frequency * double(i) / rate)));
    return "data:audio/wav;base64," + base64(wav);
}

std::string SsmlWriter::markName(uint32_t number) const {
    if (markNames_ != nullptr && number >= 1 && number <= markNames_->size()) return (*markNames_)[number - 1];
    return std::to_string(number);
}

// The settings in force as a <prosody> start tag, or nothing when they are the defaults.
std::string SsmlWriter::prosodyOpening() const {
    std::string attributes;
    if (settings_.rate != kDefaultLevel) attributes += " rate=\"" + percent(rateFactorOf(settings_.rate) * 100, false) + "\"";
    if (settings_.pitch != kDefaultLevel) attributes += " pitch=\"" + percent(pitchPercentOf(settings_.pitch), true) + "\"";
    if (settings_.volume != kDefaultLevel) attributes += " volume=\"" + decibels(volumeDecibelsOf(settings_.volume)) + "\"";
    return attributes.empty() ? "" : "<prosody" + attributes + ">";
}

// The element for a tag inside a chunk; prosody tags change the settings and give nothing
// here (the caller reopens <prosody>).
std::string SsmlWriter::tagElement(const BridgeTag &tag) {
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
    switch (summary & 0xFF) {
        case kKindBeep:
            return "<audio src=\"" + toneDataUri(beepFrequency(digit), 100) + "\"><desc>beep " + std::to_string(digit) +
                   "</desc></audio>";
        case kKindTone:
            return "<audio src=\"" + toneDataUri(toneFrequency(digit), 200) + "\"><desc>tone " + std::to_string(digit) +
                   "</desc></audio>";
        case kKindArticulation: return "<!-- articulation " + xmlEscaped(chunk.text) + " -->";
        case kKindName: return "<!-- name code " + xmlEscaped(utf8FromWindows1252(chunk.text)) + " -->";
        case kKindReset: settings_ = Settings(); return "<!-- reset to defaults -->";
        default: return "";
    }
}

std::string SsmlWriter::write(const BridgeChunk &chunk, const std::string &input) {
    if (chunk.tags.empty()) return std::string(kSpeakOpen) + "</speak>";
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
        DecodedChunk decoded = decodeChunk(chunk, input);
        std::map<size_t, std::vector<const BridgeTag *>> at;
        for (size_t i = 1; i < chunk.tags.size(); ++i) {
            long p = std::max(0L, std::min(long(chunk.text.size()), chunkPosition(chunk, chunk.tags[i])));
            at[decoded.textAt[size_t(p)]].push_back(&chunk.tags[i]);
        }
        std::string prosody = prosodyOpening();
        body += prosody;
        size_t written = 0;
        for (auto &[offset, tags] : at) {
            body += xmlEscaped(decoded.utf8.substr(written, offset - written));
            written = offset;
            // The settings that change at one place give one new <prosody>, and the marks
            // and breaks there go inside it, before the word they stand before.
            std::string elements;
            for (const BridgeTag *tag : tags) elements += tagElement(*tag);
            if (prosodyOpening() != prosody) {
                if (!prosody.empty()) body += "</prosody>";
                prosody = prosodyOpening();
                body += prosody;
            }
            body += elements;
        }
        body += xmlEscaped(decoded.utf8.substr(written));
        if (!prosody.empty()) body += "</prosody>";
    }
    std::string voice = std::string("<voice gender=\"") + (settings_.speakerLetter == 'F' ? "female" : "male") +
                        "\" variant=\"" + std::to_string(settings_.speakerNumber) + "\">";
    if (!voiceElements_) return kSpeakOpen + body + "</speak>";
    return kSpeakOpen + voice + body + "</voice></speak>";
}
