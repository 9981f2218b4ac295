/* SPDX-License-Identifier: MIT */
// SSML out: each chunk of the module's output as the SSML document an SSML engine needs.
// The writer lives for a whole text, because a voice setting reaches the host once, in the
// chunk where its code stood, and the engine is to keep it; every document therefore
// carries the settings in force.
#pragma once

#include <string>
#include <vector>

#include "chunk_text.h"

class SsmlWriter {
public:
    // `markNames`: the names of the bookmarks, number n at n - 1 (from SSML in), or null to
    // name each mark by its number.
    explicit SsmlWriter(const std::vector<std::string> *markNames = nullptr) : markNames_(markNames) {}

    // One chunk as a <speak> document. `input` is the Windows-1252 text the module read.
    std::string write(const BridgeChunk &chunk, const std::string &input);

    // The name a bookmark number has in the documents.
    std::string markName(uint32_t number) const;

    // Without <voice> elements, for an engine whose voices are chosen by the caller; the
    // speaker in force after the last write says which.
    void leaveOutVoices() { voiceElements_ = false; }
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

    const std::vector<std::string> *markNames_;
    Settings settings_;
    bool voiceElements_ = true;
};

// XML text and attribute values with &, <, > and " escaped, and line ends as character
// references.
std::string xmlEscaped(const std::string &text);

// A short sine tone as a WAV file in a data URI, the sound SSML out gives a beep or a tone.
std::string toneDataUri(int frequency, int milliseconds);
// The frequency of beep n and of tone n (0 to 15).
int beepFrequency(int digit);
int toneFrequency(int digit);
