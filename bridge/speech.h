/* SPDX-License-Identifier: MIT */
// Speech: the module's chunks spoken through espeak-ng (Spanish voice, SSML mode), one
// after the other into one WAV file, with the time of every bookmark in the audio. This is
// where the module's output meets a real engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chunk_text.h"

struct SpokenMark {
    uint32_t number;
    std::string name;
    double seconds;    // from the start of the audio
};

struct SpeechResult {
    bool ok = false;
    std::string error;
    int sampleRate = 0;
    size_t samples = 0;
    std::vector<SpokenMark> marks;
};

// Speaks the chunks of one text into a 16-bit mono WAV file at `wavPath`. `input` is the
// text the module read; `markNames` as for SsmlWriter. Beeps and tones, which an engine
// has no voice for, are written as short sine tones.
SpeechResult speakChunks(const std::vector<BridgeChunk> &chunks, const std::string &input,
                         const std::vector<std::string> *markNames, const std::string &wavPath);

// A 16-bit mono WAV file.
bool writeWav(const std::string &path, const std::vector<int16_t> &samples, int sampleRate);
