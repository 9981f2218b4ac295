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

const char kSentence[] = "Esta frase se dice siempre con las mismas palabras para medirla bien.";

// Speaks a Windows-1252 text (ESC written as \x1B) through the module and espeak-ng.
struct Spoken {
    SpeechResult result;
    Audio audio;
};

Spoken speak(const std::string &text, const std::vector<std::string> *markNames = nullptr) {
    std::string path = testing::TempDir() + "bridge_speech_" + std::to_string(getpid()) + ".wav";
    Spoken spoken;
    spoken.result = speakChunks(runModule(text), text, markNames, path);
    spoken.audio = readWav(path);
    std::remove(path.c_str());
    return spoken;
}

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
    double with = longestSilence(speak("Una frase. \x1BH500 Y seguimos.").audio);
    EXPECT_GE(with - without, 0.45) << "with " << with << " s, without " << without << " s";
    EXPECT_LE(with - without, 0.60) << "with " << with << " s, without " << without << " s";
}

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
    EXPECT_GT(spoken.result.marks[1].seconds - spoken.result.marks[0].seconds, 0.6);
}

TEST(Speech, AFemaleSpeakerCodeRaisesThePitch) {
    double male = medianPitch(speak(std::string("\x1BSM1") + kSentence).audio);
    double female = medianPitch(speak(std::string("\x1BSF1") + kSentence).audio);
    EXPECT_GT(male, 60);
    EXPECT_GT(female, male * 1.2) << "female " << female << " Hz, male " << male << " Hz";
}

TEST(Speech, ABeepIsASoundOfItsOwn) {
    Spoken plain = speak("Antes. Despu\xE9s.");
    Spoken beep = speak("Antes.\x1B" "B3 Despu\xE9s.");
    ASSERT_TRUE(beep.result.ok) << beep.result.error;
    EXPECT_NEAR(beep.audio.seconds() - plain.audio.seconds(), 0.1, 0.02);
}

}  // namespace
