// SPDX-License-Identifier: MIT
// SSML out: each chunk of the module as an SSML document, its text decoded and the tags at
// their places; and SSML in, the module and SSML out together keep every break and mark.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "bridge_support.h"
#include "ssml_in.h"
#include "ssml_out.h"

namespace {

const std::string kSpeakOpen = "<speak version=\"1.1\" xmlns=\"http://www.w3.org/2001/10/synthesis\" xml:lang=\"es\">";

// The documents of a Windows-1252 text, one per chunk.
std::vector<std::string> documents(const std::string &text, const std::vector<std::string> *markNames = nullptr) {
    SsmlWriter writer(markNames);
    std::vector<std::string> out;
    for (const BridgeChunk &chunk : runModule(text)) out.push_back(writer.write(chunk, text));
    return out;
}

std::string all(const std::vector<std::string> &documents) {
    std::string joined;
    for (const std::string &document : documents) joined += document + "\n";
    return joined;
}

// The body of a document inside <speak><voice ...>.
std::string body(const std::string &document) {
    size_t start = document.find('>', document.find("<voice")) + 1;
    size_t end = document.rfind("</voice>");
    return document.substr(start, end - start);
}

struct Decoded {
    const char *text;   // Windows-1252, ESC as \x1B
    const char *body;   // the first chunk's document inside <voice>, UTF-8
};

class SsmlOutText : public testing::TestWithParam<Decoded> {};

TEST_P(SsmlOutText, IsTheChunkAsAnEngineNeedsIt) {
    std::vector<std::string> out = documents(GetParam().text);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(body(out[0]), GetParam().body) << out[0];
}

INSTANTIATE_TEST_SUITE_P(CodePageLosses, SsmlOutText, testing::Values(
    Decoded{"Son 5 \x80 o 5 EUR.", "Son 5 € o 5 EUR."},
    Decoded{"\xC0ngel dijo \x93hola\x94 en Gro\xDF" "e Stra\xDF" "e.", "Àngel dijo “hola” en Große Straße."},
    Decoded{"A 20 \xB0" "C y \xF5.", "A 20 °C y õ."},
    Decoded{"Ni\xF1o y m\xE1s: \xBF" "qu\xE9?", "Niño y más: ¿qué?"},
    Decoded{"Uno & <dos> \"tres\".", "Uno &amp; &lt;dos&gt; &quot;tres&quot;."}));

INSTANTIATE_TEST_SUITE_P(EngineSequences, SsmlOutText, testing::Values(
    Decoded{"Modo \x1B/(x) 1,5\x1B/ y normal.", "Modo (x) 1,5 y normal."},
    Decoded{"Ruta \x1B/+C:\\x \x80\x1B/+ tal cual.", "Ruta C:\\x € tal cual."},
    Decoded{"Ruta \x1B/+a\r\nb\x1B/+ tal cual.", "Ruta a&#13;&#10;b tal cual."},   // one line per document
    Decoded{"Una \x1B\"cita\x1B\", \x1B@Nbanco y \x1BP4valor.", "Una cita, banco y valor."},
    Decoded{"Se deletrea \x1B\\Spell=on\\ONU\x1B\\Spell=off\\ ya.", "Se deletrea o ene u  ya."},
    Decoded{"Calle \x1B\\Pron=addr\\Mayor\x1B\\Pron=std\\ tres.", "Calle Mayor tres."}));

INSTANTIATE_TEST_SUITE_P(Tags, SsmlOutText, testing::Values(
    Decoded{"Fin\x1BH500 ya\x1BN7 mismo.", "Fin<break time=\"500ms\"/> ya<mark name=\"7\"/> mismo."},
    Decoded{"Esto \x1BR7va deprisa\x1BR5 y no.", "Esto <prosody rate=\"130%\">va deprisa</prosody> y no."},
    Decoded{"\x1BI7\x1BV8M\xE1s alto.", "<prosody pitch=\"+20%\" volume=\"+9dB\">Más alto.</prosody>"},
    Decoded{"Precio\x1BN1 de 5 \x80\x1BN2 hoy.", "Precio<mark name=\"1\"/> de 5 €<mark name=\"2\"/> hoy."}));

TEST(SsmlOut, SettingsGoOnInTheNextChunks) {
    std::vector<std::string> out = documents("\x1BR7Uno va. Dos va. \x1BSF3Otra voz. Y sigue.");
    ASSERT_EQ(out.size(), 4u) << all(out);
    EXPECT_NE(out[1].find("<prosody rate=\"130%\">Dos va."), std::string::npos) << out[1];
    EXPECT_NE(out[0].find("<voice gender=\"male\" variant=\"1\">"), std::string::npos) << out[0];
    EXPECT_NE(out[2].find("<voice gender=\"female\" variant=\"3\">"), std::string::npos) << out[2];
    EXPECT_NE(out[3].find("<voice gender=\"female\" variant=\"3\">"), std::string::npos) << out[3];
}

struct Standalone {
    const char *text;
    const char *element;   // in the document of the second chunk
};

class SsmlOutStandalone : public testing::TestWithParam<Standalone> {};

TEST_P(SsmlOutStandalone, BecomesItsDocumentedElement) {
    std::vector<std::string> out = documents(GetParam().text);
    ASSERT_GE(out.size(), 2u) << all(out);
    EXPECT_NE(out[1].find(GetParam().element), std::string::npos) << out[1];
}

INSTANTIATE_TEST_SUITE_P(Codes, SsmlOutStandalone, testing::Values(
    Standalone{"Antes\x1B" "B3 despu\xE9s.", "<audio src=\"data:audio/wav;base64,UklGR"},
    Standalone{"Antes\x1BTc despu\xE9s.", "<desc>tone 12</desc>"},
    Standalone{"Antes\x1BW3 despu\xE9s.", "<break strength=\"strong\"/>"},
    Standalone{"Antes\x1B" "AF despu\xE9s.", "<!-- articulation AF -->"},
    Standalone{"Antes\x1B%Voz1 despu\xE9s.", "<!-- name code voz1 -->"},
    Standalone{"Antes\x1B" "F despu\xE9s.", "<!-- reset to defaults -->"},
    Standalone{"Antes\x1B\\Chr=whisper\\ despu\xE9s.", "<!-- style whisper -->"}));

TEST(SsmlOut, EveryDocumentIsWellFormed) {
    std::string text = "Uno & dos <tres> \x1B/+<raro> \x01\x1B/+ \x1BR7\x1B\\Spell=on\\a&b\x1B\\Spell=off\\ fin."
                       " \x1B" "B2 \x1B%voz \x1BN3\x1BH250 \xC0\x80\xDF.";
    for (const std::string &document : documents(text)) {
        SsmlInput parsed = readSsml(document);
        EXPECT_TRUE(parsed.ok) << parsed.error << " in " << document;
    }
}

// The breaks and marks of a document, in order, as "break 500" and "mark name".
std::vector<std::string> breaksAndMarks(const std::string &documents) {
    std::vector<std::string> found;
    std::regex element("<break time=\"([0-9]+)ms\"/>|<mark name=\"([^\"]*)\"/>");
    for (auto it = std::sregex_iterator(documents.begin(), documents.end(), element); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1].matched ? "break " + (*it)[1].str() : "mark " + (*it)[2].str());
    return found;
}

TEST(SsmlRoundTrip, KeepsEveryBreakAndMark) {
    std::string document =
        "<speak version=\"1.1\" xml:lang=\"es\"><p><s>Hola <mark name=\"inicio\"/>mundo <break time=\"300ms\"/>"
        "y <prosody rate=\"slow\">despacio <break strength=\"strong\"/><mark name=\"b-2\"/>aqu\xC3\xAD</prosody>.</s>"
        "<s><voice gender=\"female\">Otra <break time=\"1.5s\"/>voz <mark name=\"\xC3\xBAltimo\"/>fin.</voice></s></p>"
        "<p>Y <say-as interpret-as=\"characters\">ABC</say-as> <mark name=\"tras ABC\"/><break/>final.</p></speak>";
    SsmlInput input = readSsml(document);
    ASSERT_TRUE(input.ok) << input.error;
    std::vector<std::string> out = documents(input.text, &input.markNames);
    // Strong is 700 ms and a break without attributes 400 ms (the documented strengths).
    EXPECT_EQ(breaksAndMarks(all(out)),
              (std::vector<std::string>{"mark inicio", "break 300", "break 700", "mark b-2", "break 1500",
                                        "mark \xC3\xBAltimo", "mark tras ABC", "break 400"}));
}

}  // namespace
