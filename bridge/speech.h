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
    std::vector<double> chunkSeconds;   // where each chunk's audio starts
};

// Speaks the chunks of one text into a 16-bit mono WAV file at `wavPath` ("-": standard
// output). A text whose speech a WAV file cannot hold is refused with an error. `input` is the
// text the module read; `markNames` as for SsmlWriter. Beeps and tones, which an engine
// has no voice for, are written as short sine tones.
// `wav`, when not null, receives the WAV file's bytes too.
SpeechResult speakChunks(const std::vector<BridgeChunk> &chunks, const std::string &input,
                         const std::vector<std::string> *markNames, const std::string &wavPath,
                         std::string *wav = nullptr);

// How espeak-ng's Spanish voice will say each chunk, as phonemes: espeak-ng's own names
// (as `espeak-ng -x` gives them) or, with `ipa`, IPA; one string per chunk, clauses
// separated by blanks, empty for a chunk without words. False, with `error` set, when
// espeak-ng cannot start.
bool chunkPhonemes(const std::vector<BridgeChunk> &chunks, const std::string &input, bool ipa,
                   std::vector<std::string> &phonemes, std::string &error);
// The same one chunk at a time, as the chunks come: startPhonemes first (false, with
// `error` set, when espeak-ng cannot start), then phonemesOf for each; `codes` are the
// input's (findInputCodes).
bool startPhonemes(std::string &error);
std::string phonemesOf(const BridgeChunk &chunk, const std::string &input, const std::vector<InputCode> &codes, bool ipa);

// The most samples a 16-bit WAV file holds: its sizes are 32-bit numbers.
constexpr uint64_t kMaxWavSamples = (0xFFFFFFFFull - 36) / 2;

// A 16-bit mono WAV file; `path` "-" is standard output. False, with nothing written, when
// the samples are more than a WAV file can hold.
bool writeWav(const std::string &path, const std::vector<int16_t> &samples, int sampleRate);
// The bytes of that file.
std::string wavBytes(const std::vector<int16_t> &samples, int sampleRate);
