// SPDX-License-Identifier: MIT
// Speech through espeak-ng, measured in the audio: pauses, rates, bookmarks and speakers
// must be heard where the module's output puts them.
#include <unistd.h>

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "bridge_support.h"
#include "speech.h"
#include "ssml_in.h"

namespace {

// The comparisons of rate and speaker use the same words, so only the code in front of them can
// change the result.
const char kSentence[] = "Esta frase se dice siempre con las mismas palabras para medirla bien.";

// Speaks a Windows-1252 text (ESC written as \x1B) through the module and espeak-ng.
struct Spoken {
    SpeechResult result;
    Audio audio;
};

// Takes the text through the whole chain: module, engine, WAV file and measurement. The process id
// in the file name keeps test processes that run at the same time from overwriting each other's
// audio. The file is read before it is removed, so the returned audio does not depend on it.
Spoken speak(const std::string &text, const std::vector<std::string> *markNames = nullptr) {
    std::string path = testing::TempDir() + "bridge_speech_" + std::to_string(getpid()) + ".wav";
    Spoken spoken;
    spoken.result = speakChunks(runModule(text), text, markNames, path);
    spoken.audio = readWav(path);
    std::remove(path.c_str());
    return spoken;
}

// Silence before the first sound and after the last does not count, and speech without an inner
// silence of 50 ms gives 0.
double longestSilence(const Audio &audio) {
    double longest = 0;
    for (const Stretch &silence : innerSilences(audio)) longest = std::max(longest, silence.length());
    return longest;
}

TEST(Speech, WritesTheWavAndReportsItsLength) {
    Spoken spoken = speak(kSentence);
    ASSERT_TRUE(spoken.result.ok) << spoken.result.error;
    EXPECT_EQ(spoken.audio.sampleRate, spoken.result.sampleRate);
    EXPECT_EQ(spoken.audio.samples.size(), spoken.result.samples);
    // The checks above compare only lengths, which a silent file would pass too; this one needs
    // more than two seconds between the first and the last sound.
    EXPECT_GT(soundSpan(spoken.audio).length(), 2.0);
}

TEST(Speech, APauseCodeOf500MsIsHeardAsThatMuchSilence) {
    Spoken without = speak("Una pausa y seguimos.");
    Spoken with = speak("Una pausa\x1BH500 y seguimos.");
    ASSERT_TRUE(with.result.ok) << with.result.error;
    double silence = longestSilence(with.audio);
    EXPECT_GE(silence, 0.45);
    EXPECT_LE(silence, 0.60);
    EXPECT_LT(longestSilence(without.audio), 0.2);   // the silence is the pause's, not the engine's
}

TEST(Speech, APauseCodeAfterASentenceEndIsHeardToo) {
    // The pause opens the next chunk, which the engine speaks as an utterance of its own.
    double without = longestSilence(speak("Una frase. Y seguimos.").audio);
    // A sentence end brings a silence of its own, so the pause is measured as the difference: 0.30
    // s without the code and 0.80 s with it make 0.50 s.
    double with = longestSilence(speak("Una frase. \x1BH500 Y seguimos.").audio);
    EXPECT_GE(with - without, 0.45) << "with " << with << " s, without " << without << " s";
    EXPECT_LE(with - without, 0.60) << "with " << with << " s, without " << without << " s";
}

// Rate 5 is the yardstick, and the limits are ratios, so the engine's own speed doesn't matter. If
// the sentence takes 4.0 s at rate 5, rate 8 may take at most 3.2 s and rate 2 must take at least
// 4.8 s.
TEST(Speech, RateCodesChangeHowLongTheSentenceTakes) {
    double normal = soundSpan(speak(std::string("\x1BR5") + kSentence).audio).length();
    double fast = soundSpan(speak(std::string("\x1BR8") + kSentence).audio).length();
    double slow = soundSpan(speak(std::string("\x1BR2") + kSentence).audio).length();
    EXPECT_LE(fast, 0.8 * normal) << "rate 8 " << fast << " s, rate 5 " << normal << " s";
    EXPECT_GE(slow, 1.2 * normal) << "rate 2 " << slow << " s, rate 5 " << normal << " s";
}

TEST(Speech, ABookmarkIsReportedWhereTheWordAfterItStarts) {
    // The long pause before the bookmark shows in the audio where the next word begins.
    Spoken spoken = speak("Primero\x1BH800 \x1BN42segundo y tercero.");
    ASSERT_TRUE(spoken.result.ok) << spoken.result.error;
    ASSERT_EQ(spoken.result.marks.size(), 1u);
    EXPECT_EQ(spoken.result.marks[0].number, 42u);
    std::vector<Stretch> silences = innerSilences(spoken.audio);
    ASSERT_FALSE(silences.empty());
    // Short silences between words can be in the list as well, so the longest one is taken as the
    // pause. Its end is where the next word begins to sound.
    Stretch pause = silences[0];
    for (const Stretch &silence : silences)
        if (silence.length() > pause.length()) pause = silence;
    EXPECT_NEAR(spoken.result.marks[0].seconds, pause.end, 0.1);
}

TEST(Speech, BookmarksOfSsmlKeepTheirNamesAndComeInOrder) {
    SsmlInput input = readSsml("<speak>Uno <mark name=\"a\"/>dos <break time=\"600ms\"/><mark name=\"b\"/>tres.</speak>");
    ASSERT_TRUE(input.ok);
    Spoken spoken = speak(input.text, &input.markNames);
    ASSERT_EQ(spoken.result.marks.size(), 2u);
    EXPECT_EQ(spoken.result.marks[0].name, "a");
    EXPECT_EQ(spoken.result.marks[1].name, "b");
    EXPECT_EQ(spoken.result.marks[1].number, 2u);
    // The break of 600 ms and the word "dos" both lie between the marks, so their distance must be
    // more than the break alone.
    EXPECT_GT(spoken.result.marks[1].seconds - spoken.result.marks[0].seconds, 0.6);
}

TEST(Speech, AFemaleSpeakerCodeRaisesThePitch) {
    double male = medianPitch(speak(std::string("\x1BSM1") + kSentence).audio);
    double female = medianPitch(speak(std::string("\x1BSF1") + kSentence).audio);
    // medianPitch returns 0 when it finds no voiced frame; without this check the ratio below
    // would then hold for nearly any female pitch.
    EXPECT_GT(male, 60);
    EXPECT_GT(female, male * 1.2) << "female " << female << " Hz, male " << male << " Hz";
}

TEST(Speech, ABeepIsASoundOfItsOwn) {
    Spoken plain = speak("Antes. Despu\xE9s.");
    Spoken beep = speak("Antes.\x1B" "B3 Despu\xE9s.");
    ASSERT_TRUE(beep.result.ok) << beep.result.error;
    // A beep is no silence, so it is found by the total length: the audio must grow by 0.08 to
    // 0.12 s.
    EXPECT_NEAR(beep.audio.seconds() - plain.audio.seconds(), 0.1, 0.02);
}

TEST(Speech, RateCodesGiveTheDocumentedFactor) {
    double normal = soundSpan(speak(std::string("\x1BR5") + kSentence).audio).length();
    const double factors[10] = {0, 0.5, 0.6, 0.7, 0.85, 1, 1.15, 1.3, 1.5, 1.8};   // docs/ssml.md
    for (int level : {1, 3, 7, 8, 9}) {
        double length = soundSpan(speak("\x1BR" + std::to_string(level) + kSentence).audio).length();
        RecordProperty("rate_level_" + std::to_string(level) + "_factor", std::to_string(normal / length));
        EXPECT_NEAR(normal / length, factors[level], 0.1 * factors[level]) << "rate " << level;
    }
}

// The documented steps, heard: the espeak-ng profile's values for the levels must give
// the level table's changes (docs/ssml.md), measured against level 5.
TEST(Speech, PitchCodesGiveTheDocumentedChange) {
    double normal = medianPitch(speak(std::string("\x1BI5") + kSentence).audio);
    ASSERT_GT(normal, 60);
    for (int level : {1, 2, 3, 4, 6, 7, 8, 9}) {
        double pitch = medianPitch(speak("\x1BI" + std::to_string(level) + kSentence).audio);
        double change = 100 * (pitch / normal - 1), wanted = (level - 5) * 10.0;
        RecordProperty("pitch_level_" + std::to_string(level) + "_percent", std::to_string(change));
        EXPECT_NEAR(change, wanted, 5) << "pitch " << level << ": " << pitch << " Hz, level 5 " << normal << " Hz";
    }
}

TEST(Speech, VolumeCodesGiveStepsThatAreHeard) {
    double levels[10] = {};
    for (int level : {1, 3, 5, 7, 9}) levels[level] = voicedLevel(speak("\x1BV" + std::to_string(level) + kSentence).audio);
    for (int level : {1, 3, 7, 9})
        RecordProperty("volume_level_" + std::to_string(level) + "_dB", std::to_string(levels[level] - levels[5]));
    // Neighbouring thirds of the scale 6 dB apart at least, and each step up louder.
    EXPECT_GE(levels[5] - levels[1], 6) << "V1 " << levels[1] << " dB, V5 " << levels[5] << " dB";
    EXPECT_GE(levels[9] - levels[5], 6) << "V9 " << levels[9] << " dB, V5 " << levels[5] << " dB";
    for (int level : {3, 5, 7, 9}) EXPECT_GT(levels[level], levels[level - 2] + 1.5) << "level " << level;
    // Where the engine reaches them, the documented changes within 2 dB.
    EXPECT_NEAR(levels[1] - levels[5], -12, 2);
    EXPECT_NEAR(levels[3] - levels[5], -6, 2);
    EXPECT_NEAR(levels[7] - levels[5], 6, 2);
}

struct ToneCase {
    const char *code;
    double frequency;    // Hz, as docs/ssml.md gives it
    double seconds;
};

class SpeechTone : public testing::TestWithParam<ToneCase> {};

TEST_P(SpeechTone, IsWrittenIntoTheAudioAtItsFrequencyAndLength) {
    Spoken alone = speak(std::string("\x1B") + GetParam().code);
    ASSERT_TRUE(alone.result.ok) << alone.result.error;
    EXPECT_NEAR(toneFrequencyOf(alone.audio), GetParam().frequency, 0.03 * GetParam().frequency);
    EXPECT_NEAR(soundSpan(alone.audio).length(), GetParam().seconds, 0.02);
    // Between two sentences it adds its length, and nothing is read aloud in its place.
    Spoken plain = speak("Antes. Despu\xE9s.");
    Spoken with = speak(std::string("Antes.\x1B") + GetParam().code + " Despu\xE9s.");
    double added = with.audio.seconds() - plain.audio.seconds();
    EXPECT_GE(added, GetParam().seconds - 0.02);
    EXPECT_LE(added, GetParam().seconds + 0.2);
}

INSTANTIATE_TEST_SUITE_P(Codes, SpeechTone, testing::Values(
    ToneCase{"B0", 880, 0.1}, ToneCase{"B3", 880 + 3 * 110, 0.1}, ToneCase{"B9", 880 + 9 * 110, 0.1},
    ToneCase{"T0", 220, 0.2}, ToneCase{"Tc", 880, 0.2}, ToneCase{"Tf", 220 * 5.6569, 0.2}));

// The pronunciation preview: what espeak-ng will say for each chunk, as `espeak-ng -v es -x`
// and `--ipa` give it for the same words.
TEST(Speech, PhonemesShowHowEachChunkWillBeSaid) {
    std::string text = "Son las 9:30.\x1B" "B2 Otra frase.";
    std::vector<BridgeChunk> chunks = runModule(text);
    ASSERT_EQ(chunks.size(), 3u);
    std::vector<std::string> names, ipa;
    std::string error;
    ASSERT_TRUE(chunkPhonemes(chunks, text, false, names, error)) << error;
    ASSERT_TRUE(chunkPhonemes(chunks, text, true, ipa, error)) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"s'on las nw'eBe t**'eInta", "", "'ot**a f**'ase"}));
    EXPECT_EQ(ipa, (std::vector<std::string>{"s\xCB\x88on las nw\xCB\x88""e\xCE\xB2""e t\xC9\xBE\xCB\x88""e\xC9\xAAnta", "",
                                             "\xCB\x88otɾa fɾ\xCB\x88""ase"}));
}

}  // namespace
