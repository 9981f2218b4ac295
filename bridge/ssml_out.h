/* SPDX-License-Identifier: MIT */
// SSML out: each chunk of the module's output as the SSML document an SSML engine needs.
// The writer lives for a whole text, because a voice setting reaches the host once, in the
// chunk where its code stood, and the engine is to keep it; every document therefore
// carries the settings in force.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chunk_text.h"

// Which engine the documents are for. Engines differ in the forms of SSML they honour:
// espeak-ng reads a volume in dB as a change of 12 on its scale of 0 to 200, a relative
// pitch as half of what it says, and an <audio> element's data: address aloud, letter by
// letter. The generic profile writes SSML 1.1 as the standard means it.
enum class SsmlProfile { EspeakNg, Generic };

class SsmlWriter {
public:
    // `markNames`: the names of the bookmarks, number n at n - 1 (from SSML in), or null to
    // name each mark by its number.
    explicit SsmlWriter(const std::vector<std::string> *markNames = nullptr, SsmlProfile profile = SsmlProfile::Generic)
        : markNames_(markNames), profile_(profile) {}

    // One chunk as a <speak> document. `input` is the Windows-1252 text the module read.
    std::string write(const BridgeChunk &chunk, const std::string &input);

    // One document for a whole text: documentStart(), then each chunk as a part of it
    // (a text chunk as an <s>, or a <p> where it ended at a blank line), then documentEnd().
    static std::string documentStart();
    std::string part(const BridgeChunk &chunk, const std::string &input);
    static std::string documentEnd();

    // The name a bookmark number has in the documents.
    std::string markName(uint32_t number) const;

    // Without <voice> elements, for an engine whose voices are chosen by the caller; the
    // speaker in force after the last write says which.
    void leaveOutVoices() { voiceElements_ = false; }
    // Without the break that stands for a beep or a tone, for a caller that writes the tone
    // into the audio itself.
    void leaveOutTones() { toneBreaks_ = false; }

    // Writes the bytes [from, to) of a chunk's decoded text as document content; without
    // one the text is escaped as it is. A host marks its own rewrites with it (<sub>).
    using TextWriter = std::function<std::string(const DecodedChunk &decoded, size_t from, size_t to)>;
    void setTextWriter(TextWriter writer) { textWriter_ = std::move(writer); }
    char speakerLetter() const { return settings_.speakerLetter; }
    int speakerNumber() const { return settings_.speakerNumber; }

private:
    struct Settings {
        int rate = 5, pitch = 5, volume = 5;
        char speakerLetter = 'M';
        int speakerNumber = 1;
    };

    std::string prosodyOpening() const;
    std::string tagElement(const BridgeTag &tag);
    std::string standalone(const BridgeChunk &chunk);
    std::string spokenText(const DecodedChunk &decoded, size_t from, size_t to) const;
    std::string content(const BridgeChunk &chunk, const std::string &input);
    const std::vector<InputCode> &codesOf(const std::string &input);

    const std::vector<std::string> *markNames_;
    SsmlProfile profile_;
    Settings settings_;
    bool voiceElements_ = true;
    bool toneBreaks_ = true;
    // The input's codes, found once per text.
    const std::string *codesInput_ = nullptr;
    size_t codesInputSize_ = 0;
    std::vector<InputCode> codes_;
    TextWriter textWriter_;
};

// XML text and attribute values with &, <, > and " escaped. Line ends (kept in verbatim
// regions) are character references by default, so that every SSML document stays on one
// line; a page that shows the text keeps them.
enum class LineEnds { References, Kept };
std::string xmlEscaped(const std::string &text, LineEnds lineEnds = LineEnds::References);

// Bytes in base64, for data: addresses.
std::string base64Encoded(const std::string &bytes);

// The header of a mono PCM WAV file whose samples take `dataBytes`.
std::string wavHeader(uint32_t sampleRate, uint32_t bitsPerSample, uint32_t dataBytes);
// A short sine tone as a WAV file in a data URI, the sound SSML out gives a beep or a tone.
std::string toneDataUri(int frequency, int milliseconds);
// The digit of a beep or tone from its summary's second byte ('0'-'9', 'a'-'f').
int digitOf(uint32_t summary);
// The frequency of beep n and of tone n (0 to 15).
int beepFrequency(int digit);
int toneFrequency(int digit);
// How long they sound, in milliseconds.
constexpr int kBeepMilliseconds = 100, kToneMilliseconds = 200;

