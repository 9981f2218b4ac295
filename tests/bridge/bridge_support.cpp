// SPDX-License-Identifier: MIT
#include "bridge_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "support/fake_host.h"
#include "velmora.h"

// Runs a text through the module behind a fake host and turns its messages into chunks, then loads
// WAV files and measures the sound in them. Each measure takes the Audio that readWav fills.
// soundFrames judges it in 10 ms frames, soundSpan trims it to the frames that sound, and
// innerSilences and toneFrequencyOf look only inside that span, while medianPitch and voicedLevel
// cut frames of their own. No state is kept between calls. An empty Audio has a zero frame length,
// which the loops test first, so it measures as nothing instead of looping forever.
std::vector<BridgeChunk> runModule(const std::string &text, const FakeHostReplies &replies) {
    FakeHost host;
    for (const auto &[word, reply] : replies) host.lookupAnswer(word, reply);
    int32_t handle = host.open();
    host.feed(text);
    host.endInput();
    std::vector<BridgeChunk> chunks;
    for (const Message &message : collectMessages(host, handle)) {
        // A message with another result yields no chunk, so there may be fewer chunks than
        // messages.
        if (message.result != VM_OK) continue;
        BridgeChunk chunk;
        chunk.text = message.text;
        for (const TagNode &tag : message.tags)
            chunk.tags.push_back({tag.type, tag.inStart, tag.inLength, tag.outStart, tag.outLength, uint32_t(tag.value)});
        chunks.push_back(chunk);
    }
    stdClose(handle);
    return chunks;
}

namespace {

// Reads from the highest byte down, so 2C 01 gives 0x012C, 300. The cast to unsigned char keeps a
// byte of 0x80 or more from spreading its sign bit. Bounds are the caller's job: at + count must
// lie within bytes.
uint32_t littleEndian(const std::string &bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return value;
}

constexpr double kFrameSeconds = 0.010;
constexpr double kSilenceRms = 180;   // about -45 dB of full scale

std::vector<bool> soundFrames(const Audio &audio) {
    size_t frame = size_t(audio.sampleRate * kFrameSeconds);
    std::vector<bool> sound;
    for (size_t start = 0; frame && start + frame <= audio.samples.size(); start += frame) {
        double sum = 0;
        // Squares reach 2^30, so two of them would already overflow a 32-bit sum; hence double.
        for (size_t i = start; i < start + frame; ++i) sum += double(audio.samples[i]) * audio.samples[i];
        sound.push_back(std::sqrt(sum / double(frame)) >= kSilenceRms);
    }
    return sound;
}

}  // namespace

Audio readWav(const std::string &path) {
    Audio audio;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return audio;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return audio;
    bool pcm16 = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        std::string id = bytes.substr(at, 4);
        size_t size = littleEndian(bytes, at + 4, 4);
        // A declared size beyond the end of the file is cut to the bytes present, which keeps the
        // reads below inside the buffer and still gives the samples of a truncated file.
        if (at + 8 + size > bytes.size()) size = bytes.size() - at - 8;
        if (id == "fmt " && size >= 16) {
            pcm16 = littleEndian(bytes, at + 8, 2) == 1 && littleEndian(bytes, at + 10, 2) == 1 &&
                    littleEndian(bytes, at + 22, 2) == 16;
            audio.sampleRate = int(littleEndian(bytes, at + 12, 4));
        } else if (id == "data" && pcm16) {
            for (size_t i = 0; i + 1 < size; i += 2)
                audio.samples.push_back(int16_t(littleEndian(bytes, at + 8 + i, 2)));
        }
        // RIFF pads a chunk of odd size with one byte: size 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    // The format chunk may have set a sample rate already, so a fresh Audio is returned.
    if (!pcm16) return Audio();
    return audio;
}

Stretch soundSpan(const Audio &audio) {
    std::vector<bool> sound = soundFrames(audio);
    auto first = std::find(sound.begin(), sound.end(), true);
    auto last = std::find(sound.rbegin(), sound.rend(), true);
    if (first == sound.end()) return {0, 0};
    // The reverse search makes the end exclusive. For frames silent, sound, sound, silent, first
    // is index 1 and rend() - last is 3, which gives 0.01 to 0.03 s.
    return {double(first - sound.begin()) * kFrameSeconds, double(sound.rend() - last) * kFrameSeconds};
}

std::vector<Stretch> innerSilences(const Audio &audio) {
    std::vector<bool> sound = soundFrames(audio);
    std::vector<Stretch> silences;
    Stretch span = soundSpan(audio);
    // Rounding recovers the exact frame indices; truncation could lose a frame to floating-point
    // error. The span ends just after a sounding frame, so trailing silence is never reported.
    size_t from = size_t(std::lround(span.start / kFrameSeconds)), to = size_t(std::lround(span.end / kFrameSeconds));
    for (size_t i = from; i < to;) {
        if (sound[i]) {
            i++;
            continue;
        }
        size_t j = i;
        while (j < to && !sound[j]) j++;
        if (double(j - i) * kFrameSeconds >= 0.05) silences.push_back({double(i) * kFrameSeconds, double(j) * kFrameSeconds});
        i = j;
    }
    return silences;
}

double medianPitch(const Audio &audio) {
    const size_t frame = size_t(audio.sampleRate * 0.04);
    // Lags cover 400 Hz down to 60 Hz: at 22050 Hz, 55 to 367 samples. The loop below keeps
    // longest samples free after each frame, so that i + lag stays in range.
    const size_t shortest = size_t(audio.sampleRate / 400), longest = size_t(audio.sampleRate / 60);
    std::vector<double> pitches;
    for (size_t start = 0; frame && start + frame + longest <= audio.samples.size(); start += frame / 2) {
        double energy = 0;
        for (size_t i = start; i < start + frame; ++i) energy += double(audio.samples[i]) * audio.samples[i];
        if (std::sqrt(energy / double(frame)) < 1000) continue;
        size_t bestLag = 0;
        double best = 0;
        for (size_t lag = shortest; lag <= longest; ++lag) {
            double sum = 0;
            for (size_t i = start; i < start + frame; ++i) sum += double(audio.samples[i]) * audio.samples[i + lag];
            // The strict comparison keeps the shortest lag when several match equally well.
            if (sum > best) best = sum, bestLag = lag;
        }
        // A frame counts only if its best match exceeds 0.3 of its own energy, which drops
        // noise-like sound. A lag of 200 at 22050 Hz gives 110.25 Hz.
        if (bestLag && best > 0.3 * energy) pitches.push_back(double(audio.sampleRate) / double(bestLag));
    }
    if (pitches.empty()) return 0;
    std::sort(pitches.begin(), pitches.end());
    return pitches[pitches.size() / 2];
}

double voicedLevel(const Audio &audio) {
    const size_t frame = size_t(audio.sampleRate * kFrameSeconds);
    double sum = 0;
    size_t count = 0;
    for (size_t start = 0; frame && start + frame <= audio.samples.size(); start += frame) {
        double energy = 0;
        for (size_t i = start; i < start + frame; ++i) energy += double(audio.samples[i]) * audio.samples[i];
        if (std::sqrt(energy / double(frame)) < kSilenceRms) continue;
        sum += energy;
        count += frame;
    }
    // Energy is averaged over the kept frames before the conversion to dB, so loud frames weigh
    // more than in a mean of dB values. With no frame kept, -200 stands for silence and avoids a
    // division by zero.
    return count ? 20 * std::log10(std::sqrt(sum / double(count)) / 32768) : -200;
}

double toneFrequencyOf(const Audio &audio) {
    Stretch sound = soundSpan(audio);
    size_t from = size_t(sound.start * audio.sampleRate);
    size_t to = std::min(audio.samples.size(), size_t(sound.end * audio.sampleRate));
    size_t crossings = 0, first = 0, last = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((audio.samples[i - 1] < 0) != (audio.samples[i] < 0)) {
            if (crossings++ == 0) first = i;
            last = i;
        }
    if (crossings < 3) return 0;
    // Crossings come twice a period, so n of them enclose (n - 1) / 2 periods: 11 crossings over
    // 100 samples at 16000 Hz are 5 periods in 0.00625 s, 800 Hz. Fewer than three enclose no
    // whole period.
    return double(crossings - 1) / 2 / (double(last - first) / audio.sampleRate);
}
