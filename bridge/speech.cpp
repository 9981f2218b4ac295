// SPDX-License-Identifier: MIT
#include "speech.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ssml_in.h"
#include "ssml_out.h"

namespace {

// espeak-ng hands the audio and the events to a callback with no user pointer; one text is
// spoken at a time, and this is where it goes.
struct Recording {
    std::vector<int16_t> samples;
    size_t callStart = 0;   // samples before the current synthesis call
    std::vector<std::pair<std::string, size_t>> marks;   // name, sample
    int sampleRate = 22050;
};
Recording *recording = nullptr;

int receive(short *wave, int count, espeak_EVENT *events) {
    for (espeak_EVENT *event = events; event != nullptr && event->type != espeakEVENT_LIST_TERMINATED; ++event) {
        if (event->type != espeakEVENT_MARK || event->id.name == nullptr) continue;
        // Positions count from the start of each synthesis call.
        size_t sample = recording->callStart + size_t(event->audio_position) * size_t(recording->sampleRate) / 1000;
        recording->marks.push_back({event->id.name, sample});
    }
    if (wave != nullptr && count > 0) recording->samples.insert(recording->samples.end(), wave, wave + count);
    return 0;
}

void appendTone(Recording &out, int frequency, int milliseconds) {
    size_t count = size_t(out.sampleRate) * size_t(milliseconds) / 1000;
    for (size_t i = 0; i < count; ++i)
        out.samples.push_back(int16_t(std::lround(8000 * std::sin(2 * M_PI * frequency * double(i) / out.sampleRate))));
}

// espeak-ng's Spanish voice has no female form of its own, and its SSML <voice> finds
// none; its variants give the speakers: f1 to f5, m1 to m7, and the plain voice for M1.
std::string voiceName(char letter, int number) {
    if (letter == 'F') return "es+f" + std::to_string(std::min(5, std::max(1, number)));
    if (number <= 1) return "es";
    return "es+m" + std::to_string(std::min(7, number));
}

void stopEspeak() { espeak_Terminate(); }

// espeak-ng starts once per process: started again after espeak_Terminate, it waits for
// ever in espeak_Synchronize. Its sample rate, or 0 when it could not start.
int startEspeak() {
    static const int rate = [] {
        int started = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, 0);
        if (started > 0) std::atexit(stopEspeak);
        return started > 0 ? started : 0;
    }();
    return rate;
}

void appendSilence(Recording &out, int milliseconds) {
    out.samples.insert(out.samples.end(), size_t(out.sampleRate) * size_t(std::max(0, milliseconds)) / 1000, int16_t(0));
}

// The length of the <break> element that starts at `at`, or -1 when none starts there;
// `end` is then just after it. Only the two forms SsmlWriter writes are read.
int breakAt(const std::string &document, size_t at, size_t &end) {
    static const char kTimed[] = "<break time=\"", kStrong[] = "<break strength=\"strong\"/>";
    if (document.compare(at, sizeof kStrong - 1, kStrong) == 0) {
        end = at + sizeof kStrong - 1;
        return breakMillisecondsOf("strong");
    }
    if (document.compare(at, sizeof kTimed - 1, kTimed) != 0) return -1;
    size_t digits = at + sizeof kTimed - 1, close = document.find("ms\"/>", digits);
    if (close == std::string::npos || close == digits) return -1;
    end = close + 5;
    return std::atoi(document.c_str() + digits);
}

// Start tags, comments and blanks that come before the first word or mark: nothing is heard.
size_t skipSilentOpening(const std::string &document, size_t at) {
    while (at < document.size()) {
        if (document[at] == ' ') ++at;
        else if (document.compare(at, 4, "<!--") == 0) at = document.find("-->", at) + 3;
        else if (document.compare(at, 8, "<prosody") == 0 || document.compare(at, 6, "<speak") == 0 ||
                 document.compare(at, 6, "<voice") == 0)
            at = document.find('>', at) + 1;
        else break;
    }
    return at;
}

struct EdgeBreaks {
    int leading = 0, trailing = 0;   // milliseconds
};

// espeak-ng drops a break that opens an utterance and shortens one that closes it, and
// each chunk is an utterance of its own: a pause code right after a sentence end, the
// usual place for one, was not heard at all. The breaks at either edge of the document
// are taken out of it and written as silence around the synthesis instead.
EdgeBreaks takeEdgeBreaks(std::string &document) {
    EdgeBreaks edges;
    size_t at = skipSilentOpening(document, 0), end = 0;
    for (int ms; (ms = breakAt(document, at, end)) >= 0; at = skipSilentOpening(document, at)) {
        edges.leading += ms;
        document.erase(at, end - at);
    }
    static const char *const kClosings[] = {"</speak>", "</voice>", "</prosody>"};
    size_t tail = document.size();
    for (bool moved = true; moved;) {
        moved = false;
        for (const char *closing : kClosings) {
            size_t length = std::strlen(closing);
            if (tail >= length && document.compare(tail - length, length, closing) == 0) {
                tail -= length;
                moved = true;
            }
        }
        size_t open = tail >= 2 && document.compare(tail - 2, 2, "/>") == 0 ? document.rfind('<', tail) : std::string::npos;
        int ms = open == std::string::npos ? -1 : breakAt(document, open, end);
        if (ms >= 0 && end == tail) {
            edges.trailing += ms;
            document.erase(open, end - open);
            tail = open;
            moved = true;
        }
    }
    return edges;
}

// The pauses of a text, in samples: enough of them can pass what a WAV file holds before
// anything is spoken.
uint64_t pauseSamples(const std::vector<BridgeChunk> &chunks, int sampleRate) {
    uint64_t milliseconds = 0;
    for (const BridgeChunk &chunk : chunks)
        for (const BridgeTag &tag : chunk.tags)
            if (tag.type == kTagPause) milliseconds += tag.value;
    return milliseconds * uint64_t(sampleRate) / 1000;
}

std::string tooLong(uint64_t samples, int sampleRate) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "the speech would take %.0f s, over the %.0f s (4 GB) that a WAV file can hold; nothing is written",
                  double(samples) / sampleRate, double(kMaxWavSamples) / sampleRate);
    return text;
}

}  // namespace

std::string wavBytes(const std::vector<int16_t> &samples, int sampleRate) {
    uint32_t dataBytes = uint32_t(std::min<uint64_t>(samples.size(), kMaxWavSamples) * 2);
    std::string bytes = wavHeader(uint32_t(sampleRate), 16, dataBytes);
    bytes.reserve(bytes.size() + size_t(dataBytes));
    for (size_t i = 0; i < dataBytes / 2; ++i) {
        uint16_t sample = uint16_t(samples[i]);   // little-endian
        bytes += char(sample & 0xFF);
        bytes += char(sample >> 8);
    }
    return bytes;
}

namespace {

bool writeBytes(const std::string &path, const std::string &bytes) {
    bool toStdout = path == "-";
    FILE *file = toStdout ? stdout : std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (toStdout) return std::fflush(file) == 0 && ok && std::ferror(file) == 0;
    ok = ok && std::ferror(file) == 0;
    return std::fclose(file) == 0 && ok;
}

}  // namespace

bool writeWav(const std::string &path, const std::vector<int16_t> &samples, int sampleRate) {
    return samples.size() <= kMaxWavSamples && writeBytes(path, wavBytes(samples, sampleRate));
}

namespace {

// espeak-ng started, with the Spanish voice: its sample rate, or 0 with `error` set.
int startSpanish(std::string &error) {
    int rate = startEspeak();
    if (rate <= 0) {
        error = "espeak-ng could not start (is espeak-ng-data installed?)";
        return 0;
    }
    if (espeak_SetVoiceByName("es") != EE_OK) {
        error = "espeak-ng has no Spanish voice \"es\"";
        return 0;
    }
    return rate;
}

}  // namespace

bool startPhonemes(std::string &error) { return startSpanish(error) != 0; }

std::string phonemesOf(const BridgeChunk &chunk, const std::string &input, const std::vector<InputCode> &codes, bool ipa) {
    std::string said;
    if (chunkKind(chunk) != kKindText) return said;
    std::string text = decodeChunk(chunk, input, codes).utf8;
    // One clause at a time; the pointer moves on, and is null after the last.
    for (const void *next = text.c_str(); next != nullptr;) {
        const char *clause = espeak_TextToPhonemes(&next, espeakCHARS_UTF8, ipa ? espeakPHONEMES_IPA : 0);
        if (clause == nullptr) break;
        std::string part = clause;
        size_t first = part.find_first_not_of(' '), last = part.find_last_not_of(' ');
        if (first == std::string::npos) continue;
        said += (said.empty() ? "" : " ") + part.substr(first, last - first + 1);
    }
    return said;
}

bool chunkPhonemes(const std::vector<BridgeChunk> &chunks, const std::string &input, bool ipa,
                   std::vector<std::string> &phonemes, std::string &error) {
    if (!startPhonemes(error)) return false;
    std::vector<InputCode> codes = findInputCodes(input);
    phonemes.clear();
    for (const BridgeChunk &chunk : chunks) phonemes.push_back(phonemesOf(chunk, input, codes, ipa));
    return true;
}

SpeechResult speakChunks(const std::vector<BridgeChunk> &chunks, const std::string &input,
                         const std::vector<std::string> *markNames, const std::string &wavPath, std::string *wav) {
    SpeechResult result;
    int rate = startSpanish(result.error);
    if (rate == 0) return result;
    uint64_t pauses = pauseSamples(chunks, rate);
    if (pauses > kMaxWavSamples) {
        result.error = tooLong(pauses, rate);
        return result;
    }
    Recording out;
    out.sampleRate = rate;
    recording = &out;
    espeak_SetSynthCallback(receive);
    SsmlWriter writer(markNames, SsmlProfile::EspeakNg);
    writer.leaveOutVoices();
    writer.leaveOutTones();
    std::string voice = "es";
    for (const BridgeChunk &chunk : chunks) {
        result.chunkSeconds.push_back(double(out.samples.size()) / rate);
        std::string document = writer.write(chunk, input);
        std::string wanted = voiceName(writer.speakerLetter(), writer.speakerNumber());
        if (wanted != voice && espeak_SetVoiceByName(wanted.c_str()) == EE_OK) voice = wanted;
        EdgeBreaks edges = takeEdgeBreaks(document);
        appendSilence(out, edges.leading);
        uint32_t kind = chunkKind(chunk);
        if (kind == kKindBeep) appendTone(out, beepFrequency(digitOf(chunk.tags[0].value)), kBeepMilliseconds);
        else if (kind == kKindTone) appendTone(out, toneFrequency(digitOf(chunk.tags[0].value)), kToneMilliseconds);
        if (kind == kKindText || document.find("<mark") != std::string::npos) {
            out.callStart = out.samples.size();
            espeak_ERROR synthesized = espeak_Synth(document.c_str(), document.size() + 1, 0, POS_CHARACTER, 0,
                                                    espeakCHARS_UTF8 | espeakSSML, nullptr, nullptr);
            if (synthesized != EE_OK || espeak_Synchronize() != EE_OK) {
                result.error = "espeak-ng failed on a chunk";
                break;
            }
        }
        appendSilence(out, edges.trailing);
        if (out.samples.size() > kMaxWavSamples) {
            result.error = tooLong(out.samples.size(), rate);
            break;
        }
    }
    recording = nullptr;
    if (!result.error.empty()) return result;
    for (auto &[name, sample] : out.marks) {
        uint32_t number = 0;
        if (markNames != nullptr)
            for (size_t i = 0; i < markNames->size(); ++i)
                if ((*markNames)[i] == name) number = uint32_t(i + 1);
        if (markNames == nullptr || number == 0) number = uint32_t(std::strtoul(name.c_str(), nullptr, 10));
        result.marks.push_back({number, name, double(sample) / out.sampleRate});
    }
    std::string bytes = wavBytes(out.samples, out.sampleRate);
    if (!writeBytes(wavPath, bytes)) {
        result.error = "cannot write " + wavPath;
        return result;
    }
    if (wav != nullptr) *wav = std::move(bytes);
    result.ok = true;
    result.sampleRate = out.sampleRate;
    result.samples = out.samples.size();
    return result;
}
