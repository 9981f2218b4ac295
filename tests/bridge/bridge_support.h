/* SPDX-License-Identifier: MIT */
// What the bridge's tests share: the module run through the fake host, and a WAV file read
// back and measured.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "chunk_text.h"

// The fake host's answers to the module's word look-ups: word, replacement.
using FakeHostReplies = std::vector<std::pair<std::string, std::string>>;

// Runs a Windows-1252 text through the module (the real library, as a host loads it) and
// returns its chunks.
std::vector<BridgeChunk> runModule(const std::string &text, const FakeHostReplies &replies = {});

struct Audio {
    int sampleRate = 0;
    std::vector<int16_t> samples;
    double seconds() const { return sampleRate ? double(samples.size()) / sampleRate : 0; }
};

// Reads a 16-bit mono PCM WAV file; an empty Audio when it is not one.
Audio readWav(const std::string &path);

// A stretch of the audio, in seconds.
struct Stretch {
    double start;
    double end;
    double length() const { return end - start; }
};

// The silent stretches between the first and the last sound (10 ms frames below about
// -45 dB of full scale, runs of at least 50 ms).
std::vector<Stretch> innerSilences(const Audio &audio);
// From the first sound to the last.
Stretch soundSpan(const Audio &audio);
// The median fundamental frequency of the voiced frames, by autocorrelation, in Hz.
double medianPitch(const Audio &audio);
// The level of the voiced frames (those the pitch measure uses), in dB of full scale.
double voicedLevel(const Audio &audio);
// The frequency of a steady tone, from its zero crossings, in Hz.
double toneFrequencyOf(const Audio &audio);
