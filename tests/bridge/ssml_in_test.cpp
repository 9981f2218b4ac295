// SPDX-License-Identifier: MIT
// SSML in: each element becomes the module's code at its place, what cannot be expressed is
// reported with its line and column, and malformed XML gives no text at all.
#include <string>

#include <gtest/gtest.h>

#include "bridge_support.h"
#include "ssml_in.h"

namespace {

// The body goes in as it stands, so it has to be valid UTF-8 XML already. Places in the result are
// shifted by the length of the opening tag, which is why the tests of lines and columns write
// whole documents instead.
std::string speak(const std::string &body) {
    return "<speak version=\"1.1\" xmlns=\"http://www.w3.org/2001/10/synthesis\" xml:lang=\"es\">" + body + "</speak>";
}

// The two sides differ in encoding: the body is UTF-8 and the expected text Windows-1252, so an
// accented letter is two bytes on the left and one on the right.
struct Conversion {
    const char *body;   // inside <speak>
    const char *text;   // the module's text, ESC as \x1B
};

class SsmlToCodes : public testing::TestWithParam<Conversion> {};

// Besides the text, each case demands that nothing was reported as lost and that origin has one
// entry for each byte of the text, codes included. The message reads warnings[0] only when the
// check fails, and then there is one.
TEST_P(SsmlToCodes, GivesTheModuleText) {
    SsmlInput input = readSsml(speak(GetParam().body));
    ASSERT_TRUE(input.ok) << input.error;
    EXPECT_EQ(input.text, GetParam().text);
    EXPECT_TRUE(input.warnings.empty()) << input.warnings[0].what;
    EXPECT_EQ(input.origin.size(), input.text.size());
}

// An end tag writes the level that was in force around the element, which is 5 outside all of
// them; there is no code for "end". With several attributes the codes come in a fixed order, pitch
// before volume, at the start and at the end. Percentages and decibels go to a level: -20% is
// pitch 3 and +6dB is volume 7.
INSTANTIATE_TEST_SUITE_P(Prosody, SsmlToCodes, testing::Values(
    Conversion{"a <prosody rate=\"fast\">b</prosody> c", "a \x1B\\Rate=7\\b\x1B\\Rate=5\\ c"},
    Conversion{"<prosody rate=\"x-slow\">b</prosody>", "\x1B\\Rate=1\\b\x1B\\Rate=5\\"},
    Conversion{"<prosody rate=\"150%\">b</prosody>", "\x1B\\Rate=8\\b\x1B\\Rate=5\\"},
    Conversion{"<prosody rate=\"0.6\">b</prosody>", "\x1B\\Rate=2\\b\x1B\\Rate=5\\"},
    // Nested and relative: +50 % of fast (1.3) is 1.95, the nearest level 9; the end of
    // each element gives back the level around it.
    Conversion{"<prosody rate=\"fast\">a <prosody rate=\"+50%\">b</prosody> c</prosody>",
               "\x1B\\Rate=7\\a \x1B\\Rate=9\\b\x1B\\Rate=7\\ c\x1B\\Rate=5\\"},
    Conversion{"<prosody pitch=\"high\" volume=\"x-loud\">b</prosody>",
               "\x1B\\Pit=7\\\x1B\\Vol=9\\b\x1B\\Pit=5\\\x1B\\Vol=5\\"},
    Conversion{"<prosody pitch=\"-20%\">b</prosody>", "\x1B\\Pit=3\\b\x1B\\Pit=5\\"},
    Conversion{"<prosody volume=\"+6dB\">b</prosody>", "\x1B\\Vol=7\\b\x1B\\Vol=5\\"},
    Conversion{"<prosody rate=\"medium\">b</prosody>", "b"},   // no change, no code
    Conversion{"<emphasis level=\"strong\">b</emphasis>", "\x1B\\Vol=7\\b\x1B\\Vol=5\\"}));

// Times are turned into milliseconds, so 2s gives 2000. A strength has a fixed length, 700 for
// strong and 400 when nothing is stated, while none gives no code at all. Marks are numbered from
// 1 by name, not by place: the second "uno" gets number 1 again.
INSTANTIATE_TEST_SUITE_P(BreaksAndMarks, SsmlToCodes, testing::Values(
    Conversion{"a <break time=\"500ms\"/>b", "a \x1B\\Pau=500\\b"},
    Conversion{"a <break time=\"2s\"/>b", "a \x1B\\Pau=2000\\b"},
    Conversion{"a <break strength=\"strong\"/>b", "a \x1B\\Pau=700\\b"},
    Conversion{"a <break/>b", "a \x1B\\Pau=400\\b"},
    Conversion{"a <break strength=\"none\"/>b", "a b"},
    // A digit after a break stays text: the tag form ends where its backslash is.
    Conversion{"<break time=\"5ms\"/>2 veces", "\x1B\\Pau=5\\2 veces"},
    Conversion{"<mark name=\"uno\"/>a <mark name=\"dos\"/>b <mark name=\"uno\"/>",
               "\x1B\\Mrk=1\\a \x1B\\Mrk=2\\b \x1B\\Mrk=1\\"}));

// Voices nest like prosody. A new gender without a variant starts at variant 1, not at the outer
// 3, and a variant alone keeps the gender. When two voices end together, both codes are written,
// F3 and then M1. Literals such as "\x1B" "E" are split because the compiler would otherwise read
// the E as one more hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(Elements, SsmlToCodes, testing::Values(
    Conversion{"a <voice gender=\"female\">b</voice> c", "a \x1B\\Spk=F1\\b\x1B\\Spk=M1\\ c"},
    Conversion{"<voice gender=\"female\" variant=\"3\">b<voice gender=\"male\">c</voice></voice>",
               "\x1B\\Spk=F3\\b\x1B\\Spk=M1\\c\x1B\\Spk=F3\\\x1B\\Spk=M1\\"},
    Conversion{"<voice variant=\"2\">b</voice>", "\x1B\\Spk=M2\\b\x1B\\Spk=M1\\"},
    Conversion{"ver <say-as interpret-as=\"characters\">ONU</say-as> ya",
               "ver \x1B\\Spell=on\\ONU\x1B\\Spell=off\\ ya"},
    Conversion{"la <sub alias=\"Organizaci\xC3\xB3n\">OMS</sub>", "la Organizaci\xF3n"},
    Conversion{"<s>Hola</s><s>Adi\xC3\xB3s</s>", "Hola\x1B" "EAdi\xF3s\x1B" "E"},
    Conversion{"<p>Uno.</p><p>Dos.</p>", "Uno.\n\nDos.\n\n"},
    Conversion{"a <w>b</w> <token>c</token>", "a b c"},
    Conversion{"  mucho \n\t  blanco  ", "mucho blanco"},
    Conversion{"5 &#8364; &amp; m\xC3\xA1s", "5 \x80 & m\xE1s"},
    Conversion{"<metadata>nada</metadata>a", "a"}));

struct Warned {
    const char *document;
    // Both count from 1 and point at the "<" of the element, or at the character itself when that
    // is what is lost.
    int line, column;
    const char *says;   // part of the warning
    const char *text;   // what is still read
};

class SsmlWarnings : public testing::TestWithParam<Warned> {};

// A loss must be reported once and only once. The count is an ASSERT because the lines after it
// read warnings[0].
TEST_P(SsmlWarnings, SayWhatIsLostAndWhere) {
    SsmlInput input = readSsml(GetParam().document);
    ASSERT_TRUE(input.ok) << input.error;
    ASSERT_EQ(input.warnings.size(), 1u) << input.text;
    EXPECT_EQ(input.warnings[0].place.line, GetParam().line);
    EXPECT_EQ(input.warnings[0].place.column, GetParam().column);
    EXPECT_NE(input.warnings[0].what.find(GetParam().says), std::string::npos) << input.warnings[0].what;
    EXPECT_EQ(input.text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Lost, SsmlWarnings, testing::Values(
    Warned{"<speak>\n  a <audio src=\"x.wav\">pitido</audio></speak>", 2, 5, "audio", "a pitido"},
    Warned{"<speak>\n<lexicon uri=\"x.pls\"/>a</speak>", 2, 1, "lexicon", "a"},
    Warned{"<speak>a\n b <foo>c</foo></speak>", 2, 4, "<foo>", "a b c"},
    Warned{"<speak><phoneme ph=\"t\xC9\x99\">tomate</phoneme></speak>", 1, 8, "phoneme", "tomate"},
    Warned{"<speak>\xC3\xA1 <say-as interpret-as=\"address\">1/2</say-as></speak>", 1, 10, "address", "\xE1 1/2"},   // columns count characters
    Warned{"<speak><prosody pitch=\"200Hz\">a</prosody></speak>", 1, 8, "200Hz", "a"},
    Warned{"<speak><voice name=\"Jorge\">a</voice></speak>", 1, 8, "name", "a"},
    Warned{"<speak xml:lang=\"en-US\">a</speak>", 1, 1, "Spanish", "a"},
    Warned{"<speak>a \xE2\x86\x92 b</speak>", 1, 10, "U+2192", "a b"}));

// Approximations that used to pass in silence: a value beyond the outermost level, a word's
// role, a language on an inner element, a break too long for a number, an entity that is
// not read.
INSTANTIATE_TEST_SUITE_P(Approximated, SsmlWarnings, testing::Values(
    Warned{"<speak>a <prosody rate=\"20%\">b</prosody></speak>", 1, 10, "rate=\"20%\" is beyond the module's levels; the nearest, 1",
           "a \x1B\\Rate=1\\b\x1B\\Rate=5\\"},
    Warned{"<speak><prosody rate=\"3\">b</prosody></speak>", 1, 8, "the nearest, 9", "\x1B\\Rate=9\\b\x1B\\Rate=5\\"},
    Warned{"<speak><prosody pitch=\"+80%\">b</prosody></speak>", 1, 8, "the nearest, 9", "\x1B\\Pit=9\\b\x1B\\Pit=5\\"},
    Warned{"<speak><prosody volume=\"-20dB\">b</prosody></speak>", 1, 8, "the nearest, 1", "\x1B\\Vol=1\\b\x1B\\Vol=5\\"},
    Warned{"<speak><w role=\"amod\">b</w></speak>", 1, 8, "<w role=\"amod\"> cannot be expressed", "b"},
    Warned{"<speak>\n<s xml:lang=\"en\">b</s></speak>", 2, 1, "xml:lang=\"en\"", "b\x1B" "E"},
    Warned{"<speak><p xml:lang=\"fr\">b</p></speak>", 1, 8, "xml:lang=\"fr\"", "b\n\n"},
    Warned{"<speak>a <break time=\"99999999999999999999999ms\"/>b</speak>", 1, 10, "cut to that length",
           "a \x1B\\Pau=10000000\\b"},
    Warned{"<!DOCTYPE speak [<!ENTITY e SYSTEM \"/etc/hostname\">]>\n<speak>a &e; b</speak>", 2, 10,
           "the external entity \"/etc/hostname\" is not read", "a b"},
    Warned{"<!DOCTYPE speak SYSTEM \"x.dtd\">\n<speak>a &e; b</speak>", 2, 10, "the entity &e; is not declared",
           "a b"}));

// Single-byte documents in the module's own code page and in Latin-9, as they declare.
struct Declared {
    const char *document;
    const char *text;
};

class SsmlEncodings : public testing::TestWithParam<Declared> {};

TEST_P(SsmlEncodings, AreReadAsTheyDeclare) {
    SsmlInput input = readSsml(GetParam().document);
    ASSERT_TRUE(input.ok) << input.error;
    EXPECT_EQ(input.text, GetParam().text);
    EXPECT_TRUE(input.warnings.empty()) << input.warnings[0].what;
}

INSTANTIATE_TEST_SUITE_P(Declarations, SsmlEncodings, testing::Values(
    Declared{"<?xml version=\"1.0\" encoding=\"windows-1252\"?><speak>Se\xF1or \x80 \x93x\x94</speak>",
             "Se\xF1or \x80 \x93x\x94"},
    Declared{"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><speak>\xA4 \xBD\xE9</speak>", "\x80 \x9C\xE9"},
    Declared{"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><speak>\xA4\xE9</speak>", "\xA4\xE9"}));

// The say-as kinds a host's spoken forms read come with the span of their text, and no
// warning: the module's text itself is as written.
TEST(SsmlSayAs, KeepsTheSpanOfWhatTheHostReads) {
    SsmlInput input = readSsml("<speak>el <say-as interpret-as=\"date\" format=\"mdy\">2/3/2020</say-as> y "
                               "<say-as interpret-as=\"telephone\">912</say-as></speak>");
    ASSERT_TRUE(input.ok) << input.error;
    EXPECT_TRUE(input.warnings.empty());
    EXPECT_EQ(input.text, "el 2/3/2020 y 912");
    ASSERT_EQ(input.sayAs.size(), 2u);
    auto content = [&](const SayAsSpan &span) {
        std::string text = input.text.substr(span.start, span.end - span.start);
        return text.substr(text.find_first_not_of(' '));
    };
    EXPECT_EQ(content(input.sayAs[0]), "2/3/2020");
    EXPECT_EQ(input.sayAs[0].interpret, "date");
    EXPECT_EQ(input.sayAs[0].format, "mdy");
    EXPECT_EQ(input.sayAs[1].interpret, "telephone");
    EXPECT_EQ(content(input.sayAs[1]), "912");
}

struct Malformed {
    const char *document;
    int line, column;
};

class SsmlMalformed : public testing::TestWithParam<Malformed> {};

// Text and mark names read before the error are withdrawn as well, so a caller never gets half a
// document.
TEST_P(SsmlMalformed, GivesAnErrorWithItsPlaceAndNoText) {
    SsmlInput input = readSsml(GetParam().document);
    EXPECT_FALSE(input.ok);
    EXPECT_FALSE(input.error.empty());
    EXPECT_EQ(input.errorPlace.line, GetParam().line);
    EXPECT_EQ(input.errorPlace.column, GetParam().column);
    EXPECT_TRUE(input.text.empty());
    EXPECT_TRUE(input.markNames.empty());
}

INSTANTIATE_TEST_SUITE_P(Xml, SsmlMalformed, testing::Values(
    Malformed{"<speak>Hola <break time=\"1s\"> mundo</speak>", 1, 38},   // break never closed
    Malformed{"<speak>\nuno\ndos & tres</speak>", 3, 6},    // the blank that no entity name may start with
    Malformed{"<speak>a</speak><speak>b</speak>", 1, 17},
    Malformed{"<speak>sin fin", 1, 15},
    Malformed{"Hola <break> mundo", 1, 19}));   // a fragment, read as a <speak>: the break never closed

// A fragment or plain text without a root element is read as the content of a <speak>, as
// espeak-ng reads it, with a warning at its start; places and spans stay the document's.
struct Fragment {
    const char *document;
    const char *text;   // the module's text, ESC as \x1B
    int line, column;   // of the warning
};

class SsmlFragment : public testing::TestWithParam<Fragment> {};

TEST_P(SsmlFragment, IsReadAsTheContentOfASpeakWithAWarning) {
    SsmlInput input = readSsml(GetParam().document);
    ASSERT_TRUE(input.ok) << input.error;
    EXPECT_EQ(input.text, GetParam().text);
    ASSERT_FALSE(input.warnings.empty());
    EXPECT_NE(input.warnings[0].what.find("no root element"), std::string::npos) << input.warnings[0].what;
    EXPECT_EQ(input.warnings[0].place.line, GetParam().line);
    EXPECT_EQ(input.warnings[0].place.column, GetParam().column);
    std::string document = GetParam().document;
    for (size_t i = 0; i < input.origin.size(); ++i) EXPECT_LE(input.origin[i].end, document.size());
    size_t word = input.text.find("dos");
    if (word != std::string::npos) {
        DocumentSpan span = input.documentSpan(int32_t(word), 3);
        EXPECT_EQ(document.substr(span.start, span.end - span.start), "dos");
    }
}

INSTANTIATE_TEST_SUITE_P(NoRoot, SsmlFragment, testing::Values(
    Fragment{"Uno <break time=\"1s\"/>dos.", "Uno \x1B\\Pau=1000\\dos.", 1, 1},
    Fragment{"<?xml version=\"1.0\"?>\n<s>Uno</s> <s>dos</s>", "Uno\x1B" "E dos\x1B" "E", 2, 1},
    Fragment{"Uno <mark name=\"m\"/>dos", "Uno \x1B\\Mrk=1\\dos", 1, 1}));

TEST(SsmlSpans, EveryByteMapsBackToTheDocument) {
    std::string document = speak("Hola <break time=\"500ms\"/>mundo &amp; <mark name=\"m\"/>fin");
    SsmlInput input = readSsml(document);
    ASSERT_TRUE(input.ok);
    // The end of a span is exclusive, so the length is end minus start.
    auto quoted = [&](DocumentSpan span) { return document.substr(span.start, span.end - span.start); };
    size_t pause = input.text.find("\x1B\\Pau=500\\");
    ASSERT_NE(pause, std::string::npos);
    // The code is 10 bytes long, ESC and the closing backslash included, and all of them lead back
    // to the whole element. In the same way the single "&" below leads back to the five characters
    // of its entity.
    EXPECT_EQ(quoted(input.documentSpan(int32_t(pause), 10)), "<break time=\"500ms\"/>");
    EXPECT_EQ(quoted(input.documentSpan(int32_t(input.text.find("mundo")), 5)), "mundo");
    EXPECT_EQ(quoted(input.documentSpan(int32_t(input.text.find('&')), 1)), "&amp;");
    EXPECT_EQ(quoted(input.documentSpan(int32_t(input.text.find("\x1B\\Mrk")), 8)), "<mark name=\"m\"/>");
    EXPECT_EQ(input.markNames, std::vector<std::string>{"m"});
}

// The module's own tags, mapped back through the spans, point at the elements that made them.
TEST(SsmlSpans, TheModulesTagsPointAtTheirElements) {
    std::string document = speak("Uno <prosody rate=\"fast\">dos</prosody> <mark name=\"x\"/>tres.");
    SsmlInput input = readSsml(document);
    ASSERT_TRUE(input.ok);
    std::vector<std::string> elements;
    // The first tag of each chunk is left out and the rest are collected in order. Their input
    // positions count in the module's text, which is what documentSpan expects.
    for (const BridgeChunk &chunk : runModule(input.text))
        for (size_t i = 1; i < chunk.tags.size(); ++i) {
            DocumentSpan span = input.documentSpan(chunk.tags[i].inStart, chunk.tags[i].inLength);
            elements.push_back(document.substr(span.start, span.end - span.start));
        }
    EXPECT_EQ(elements, (std::vector<std::string>{"<prosody rate=\"fast\">", "</prosody>", "<mark name=\"x\"/>"}));
}

// Each level must survive the way to its value and back, which fails as soon as two levels share a
// value or the nearest level is chosen wrongly. Values beyond the scale end at its limits: a
// factor of 10 gives 9 and a factor of 0 gives 1.
TEST(SsmlLevels, LevelsAndValuesGoBothWays) {
    for (int level = 1; level <= 9; ++level) {
        EXPECT_EQ(rateLevelOf(rateFactorOf(level)), level);
        EXPECT_EQ(pitchLevelOf(pitchPercentOf(level)), level);
        EXPECT_EQ(volumeLevelOf(volumeDecibelsOf(level)), level);
    }
    EXPECT_EQ(rateLevelOf(10), 9);
    EXPECT_EQ(rateLevelOf(0), 1);
}

}  // namespace
