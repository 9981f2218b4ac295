// SPDX-License-Identifier: MIT
// SSML out: each chunk of the module as an SSML document, its text decoded and the tags at
// their places; and SSML in, the module and SSML out together keep every break and mark.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "bridge_support.h"
#include "ssml_in.h"
#include "ssml_out.h"
#include "spoken_reader.h"
#include "spoken_ssml.h"

namespace {

const std::string kSpeakOpen = "<speak version=\"1.1\" xmlns=\"http://www.w3.org/2001/10/synthesis\" xml:lang=\"es\">";

// The documents of a Windows-1252 text, one per chunk.
std::vector<std::string> documents(const std::string &text, const std::vector<std::string> *markNames = nullptr,
                                   SsmlProfile profile = SsmlProfile::Generic) {
    // One writer takes the chunks of a text in their order, because a setting made in one chunk
    // goes on in the next. A new writer for each chunk would lose the rate or the voice set
    // earlier.
    SsmlWriter writer(markNames, profile);
    std::vector<std::string> out;
    for (const BridgeChunk &chunk : runModule(text)) out.push_back(writer.write(chunk, text));
    return out;
}

// The line break after each document keeps them apart in failure messages. The tests also search
// the joined string when an element may be in any of the documents.
std::string all(const std::vector<std::string> &documents) {
    std::string joined;
    for (const std::string &document : documents) joined += document + "\n";
    return joined;
}

// The body of a document inside <speak><voice ...>.
std::string body(const std::string &document) {
    // The search for the closing bracket starts at the voice tag, so the brackets of the speak tag
    // are passed over. Without a voice tag the npos + 1 wraps to 0 and the body starts at the
    // document's beginning.
    size_t start = document.find('>', document.find("<voice")) + 1;
    // The last closing tag is taken, so everything inside the outer voice element stays in the
    // body, prosody elements and comments included.
    size_t end = document.rfind("</voice>");
    return document.substr(start, end - start);
}

struct Decoded {
    const char *text;   // Windows-1252, ESC as \x1B
    const char *body;   // the first chunk's document inside <voice>, UTF-8
};

class SsmlOutText : public testing::TestWithParam<Decoded> {};

// Only the first chunk's document is compared, so a case must keep what it checks before the first
// cut. The whole document is printed on failure, as the body alone hides the voice around it.
TEST_P(SsmlOutText, IsTheChunkAsAnEngineNeedsIt) {
    std::vector<std::string> out = documents(GetParam().text);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(body(out[0]), GetParam().body) << out[0];
}

// A fixture of its own binds a case to the espeak-ng profile, since the same text gives another
// body there: pitch level 7 with volume level 8 is 139% and 250% here, but +20% and +9dB in the
// generic profile.
class SsmlOutEspeak : public testing::TestWithParam<Decoded> {};

TEST_P(SsmlOutEspeak, IsTheChunkInTheFormsEspeakNgHonours) {
    std::vector<std::string> out = documents(GetParam().text, nullptr, SsmlProfile::EspeakNg);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(body(out[0]), GetParam().body) << out[0];
}

// The values are the ones measured (docs/ssml.md); the speech tests hear them.
INSTANTIATE_TEST_SUITE_P(Prosody, SsmlOutEspeak, testing::Values(
    Decoded{"\x1BI7\x1BV8M\xE1s alto.", "<prosody pitch=\"139%\" volume=\"250%\">Más alto.</prosody>"},
    Decoded{"\x1BI1\x1BV1Bajo.", "<prosody pitch=\"0%\" range=\"50%\" volume=\"25%\">Bajo.</prosody>"},
    Decoded{"\x1BR2\x1BI9\x1BV9Uno.", "<prosody rate=\"60%\" pitch=\"168%\" volume=\"300%\">Uno.</prosody>"},
    Decoded{"\x1BR9R\xE1pido.", "<prosody rate=\"220%\">Rápido.</prosody>"},
    Decoded{"\x1BR8R\xE1pido.", "<prosody rate=\"160%\">Rápido.</prosody>"}));

// A mark or a setting just before closing punctuation goes after it, so that the engine
// neither names the stop nor leaves it out of the setting.
INSTANTIATE_TEST_SUITE_P(Punctuation, SsmlOutEspeak, testing::Values(
    Decoded{"Uno dos tres\x1BN4.", "Uno dos tres.<mark name=\"4\"/>"},
    Decoded{"Esto \x1BR7va deprisa\x1BR5.", "Esto <prosody rate=\"130%\">va deprisa.</prosody>"},
    Decoded{"\xBFS\xED\x1BN2?\x1BH300 no.", "¿Sí?<mark name=\"2\"/><break time=\"300ms\"/> no."},
    Decoded{"Lista (uno\x1BN1), dos\x1BV8\x1BN3...",
            "Lista (uno),<mark name=\"1\"/> dos...<prosody volume=\"250%\"><mark name=\"3\"/></prosody>"},
    Decoded{"Y \x1BI8sube\x1BI5, baja.", "Y <prosody pitch=\"153%\">sube,</prosody> baja."},
    Decoded{"Dijo \xAB" "espera\xBB.", "Dijo «espera.»"},
    Decoded{"Se deletrea \x1B\\Spell=on\\ONU\x1B\\Spell=off\\.", "Se deletrea o ene u. "},
    Decoded{"Uno (dos\x1BN5).", "Uno (dos.)<mark name=\"5\"/>"},
    Decoded{"Dijo \xAB" "espera\xBB (s\xED), y sigue.", "Dijo «espera» (sí), y sigue."}));

// A beep or tone cuts the text after "Antes", so its document is the second one. The break lasts
// as long as the sound, 100 ms for beep 3 and 200 ms for tone 12, and the comment keeps what the
// break cannot say. No audio data may appear in this profile.
TEST(SsmlOut, TheEspeakNgProfileHearsABeepAsABreakOfItsLength) {
    std::vector<std::string> beep = documents("Antes\x1B" "B3 despu\xE9s.", nullptr, SsmlProfile::EspeakNg);
    ASSERT_GE(beep.size(), 2u) << all(beep);
    EXPECT_EQ(body(beep[1]), "<break time=\"100ms\"/><!-- beep 3: 1210 Hz, 100 ms -->");
    std::vector<std::string> tone = documents("Antes\x1BTc despu\xE9s.", nullptr, SsmlProfile::EspeakNg);
    ASSERT_GE(tone.size(), 2u) << all(tone);
    EXPECT_EQ(body(tone[1]), "<break time=\"200ms\"/><!-- tone 12: 880 Hz, 200 ms -->");
    EXPECT_EQ(all(tone).find("data:"), std::string::npos);
}

// Code page 437, the one of a chunk's text, has no €, À, õ or curly quotes, yet they must reach
// the document. The literals are split after some escapes because a hexadecimal escape takes in
// every hexadecimal digit that follows, as the e after \xDF would be.
INSTANTIATE_TEST_SUITE_P(CodePageLosses, SsmlOutText, testing::Values(
    Decoded{"Son 5 \x80 o 5 EUR.", "Son 5 € o 5 EUR."},
    Decoded{"\xC0ngel dijo \x93hola\x94 en Gro\xDF" "e Stra\xDF" "e.", "Àngel dijo “hola” en Große Straße."},
    Decoded{"A 20 \xB0" "C y \xF5.", "A 20 °C y õ."},
    Decoded{"Ni\xF1o y m\xE1s: \xBF" "qu\xE9?", "Niño y más: ¿qué?"},
    Decoded{"Uno & <dos> \"tres\".", "Uno &amp; &lt;dos&gt; &quot;tres&quot;."}));

// The codes themselves leave nothing in the text. Spelling ends with a blank of its own, and the
// blank written before "ya" follows it, hence the two blanks. The line end is written as character
// references, which an XML parser does not normalise as it does a literal CR LF.
INSTANTIATE_TEST_SUITE_P(EngineSequences, SsmlOutText, testing::Values(
    Decoded{"Modo \x1B/(x) 1,5\x1B/ y normal.", "Modo (x) 1,5 y normal."},
    Decoded{"Ruta \x1B/+C:\\x \x80\x1B/+ tal cual.", "Ruta C:\\x € tal cual."},
    Decoded{"Ruta \x1B/+a\r\nb\x1B/+ tal cual.", "Ruta a&#13;&#10;b tal cual."},   // one line per document
    Decoded{"Una \x1B\"cita\x1B\", \x1B@Nbanco y \x1BP4valor.", "Una cita, banco y valor."},
    Decoded{"Se deletrea \x1B\\Spell=on\\ONU\x1B\\Spell=off\\ ya.", "Se deletrea o ene u  ya."},
    Decoded{"Calle \x1B\\Pron=addr\\Mayor\x1B\\Pron=std\\ tres.", "Calle Mayor tres."}));

// Going back to level 5 closes the prosody element and opens no new one. Without a list of mark
// names the mark's number is its name, so N7 gives the name 7.
INSTANTIATE_TEST_SUITE_P(Tags, SsmlOutText, testing::Values(
    Decoded{"Fin\x1BH500 ya\x1BN7 mismo.", "Fin<break time=\"500ms\"/> ya<mark name=\"7\"/> mismo."},
    Decoded{"Esto \x1BR7va deprisa\x1BR5 y no.", "Esto <prosody rate=\"130%\">va deprisa</prosody> y no."},
    Decoded{"\x1BI7\x1BV8M\xE1s alto.", "<prosody pitch=\"+20%\" volume=\"+9dB\">Más alto.</prosody>"},
    Decoded{"Precio\x1BN1 de 5 \x80\x1BN2 hoy.", "Precio<mark name=\"1\"/> de 5 €<mark name=\"2\"/> hoy."}));

// Each document has to stand alone, so the settings in force are opened again in it. R7 is given
// once, before "Uno va.", and the second document still opens with 130%; F3 is given before the
// third chunk and holds in the fourth, while the first has the default male voice.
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

// The element is searched for as a part of the document, since the voice element surrounds it and
// the audio data of a beep or tone is too long to write out here.
TEST_P(SsmlOutStandalone, BecomesItsDocumentedElement) {
    std::vector<std::string> out = documents(GetParam().text);
    ASSERT_GE(out.size(), 2u) << all(out);
    EXPECT_NE(out[1].find(GetParam().element), std::string::npos) << out[1];
}

// The beep case checks the start of the audio element and the tone case its end. The name code is
// written in lower case, so Voz1 comes out as voz1.
INSTANTIATE_TEST_SUITE_P(Codes, SsmlOutStandalone, testing::Values(
    Standalone{"Antes\x1B" "B3 despu\xE9s.", "<audio src=\"data:audio/wav;base64,UklGR"},
    Standalone{"Antes\x1BTc despu\xE9s.", "\"><!-- tone 12 --></audio>"},
    Standalone{"Antes\x1BW3 despu\xE9s.", "<break strength=\"strong\"/>"},
    Standalone{"Antes\x1B" "AF despu\xE9s.", "<!-- articulation AF -->"},
    Standalone{"Antes\x1B%Voz1 despu\xE9s.", "<!-- name code voz1 -->"},
    Standalone{"Antes\x1B" "F despu\xE9s.", "<!-- reset to defaults -->"},
    Standalone{"Antes\x1B\\Chr=whisper\\ despu\xE9s.", "<!-- style whisper -->"}));

// The text mixes markup characters, some of them inside a passthrough, with the control character
// 1, which XML 1.0 does not allow even as a character reference. The reader of SSML in serves as
// the parser: ok is false for malformed XML.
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
    // One expression with two alternatives finds both kinds in document order; two searches would
    // lose how breaks and marks follow each other. Only breaks with a time in whole milliseconds
    // match, so 1.5s has to come out as 1500, and a break given by its strength is not found.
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
    // The module's text carries only mark numbers, so the writer needs the names that the reader
    // collected. Without them "inicio" would come back as 1.
    std::vector<std::string> out = documents(input.text, &input.markNames);
    // Strong is 700 ms and a break without attributes 400 ms (the documented strengths).
    EXPECT_EQ(breaksAndMarks(all(out)),
              (std::vector<std::string>{"mark inicio", "break 300", "break 700", "mark b-2", "break 1500",
                                        "mark \xC3\xBAltimo", "mark tras ABC", "break 400"}));
}

// The prosody, pause and bookmark tags the module gives for a text, in order.
std::vector<std::string> settingTags(const std::string &text) {
    // Each entry is the tag's type and value, as in type:300 for a pause of 300 ms. Offsets are
    // left out on purpose of the comparison: two texts agree when the same tags come in the same
    // order.
    std::vector<std::string> found;
    for (const BridgeChunk &chunk : runModule(text))
        for (const BridgeTag &tag : chunk.tags)
            if (tag.type == kTagProsody || tag.type == kTagPause || tag.type == kTagBookmark || tag.type == kTagWait)
                found.push_back(std::to_string(tag.type) + ":" + std::to_string(tag.value));
    return found;
}

TEST(SsmlRoundTrip, OneDocumentKeepsEveryBreakMarkAndSetting) {
    std::string document =
        "<speak version=\"1.1\" xml:lang=\"es\"><p><s>Hola <mark name=\"inicio\"/>mundo <break time=\"300ms\"/>"
        "y <prosody rate=\"slow\" pitch=\"+20%\">despacio <break strength=\"strong\"/>aqu\xC3\xAD</prosody>.</s>"
        "<s><prosody volume=\"-6dB\">Otra <break time=\"1.5s\"/>voz <mark name=\"fin\"/>fin.</prosody></s></p>"
        "<p>Y <prosody pitch=\"x-low\" volume=\"x-loud\" rate=\"x-fast\">final</prosody>.</p></speak>";
    SsmlInput first = readSsml(document);
    ASSERT_TRUE(first.ok) << first.error;
    std::vector<std::string> before = settingTags(first.text);
    // A lower bound, so that the comparison below cannot pass with two lists that are empty or
    // nearly so.
    EXPECT_GE(before.size(), 12u);
    for (SsmlProfile profile : {SsmlProfile::Generic, SsmlProfile::EspeakNg}) {
        // Each profile gets a new writer, as one that had already written the text would start
        // with the settings left at its end.
        SsmlWriter writer(&first.markNames, profile);
        std::string out = SsmlWriter::documentStart();
        // The parts go between one start and one end, giving a single document for all the chunks,
        // where write() gives a whole document for each.
        for (const BridgeChunk &chunk : runModule(first.text)) out += writer.part(chunk, first.text);
        out += SsmlWriter::documentEnd();
        SsmlInput second = readSsml(out);
        ASSERT_TRUE(second.ok) << second.error << " in " << out;
        // The names must come back in the same order too, because the numbers in the bookmark tags
        // compared next are positions in this list.
        EXPECT_EQ(second.markNames, first.markNames);
        EXPECT_EQ(settingTags(second.text), before) << out;
    }
}

// Every level of every setting, written in each profile's form and read back.
TEST(SsmlRoundTrip, EveryLevelComesBackInBothProfiles) {
    for (SsmlProfile profile : {SsmlProfile::Generic, SsmlProfile::EspeakNg})
        for (char code : {'R', 'I', 'V'})
            for (int level : {1, 2, 3, 4, 6, 7, 8, 9}) {   // 5, the default, is written as nothing
                // Builds for instance ESC R7 followed by "Uno.", which the module gives as one
                // chunk, so taking only chunk 0 below leaves nothing out.
                std::string text = std::string("\x1B") + code + char('0' + level) + "Uno.";
                SsmlWriter writer(nullptr, profile);
                std::string out = writer.write(runModule(text)[0], text);
                SsmlInput back = readSsml(out);
                ASSERT_TRUE(back.ok) << out;
                // The element's end gives the default back, after the text.
                std::vector<std::string> tags = settingTags(back.text);
                // Level 5 would stop here, since nothing is written for it and the text read back
                // has no tag to compare.
                ASSERT_FALSE(tags.empty()) << out;
                EXPECT_EQ(tags[0], settingTags(text).at(0)) << out;
            }
}

}  // namespace

// The host's spoken forms: each rewrite whole inside the chunk becomes a <sub>, a telephone
// number one per group with the commas between them, and the full stop that ends the
// document goes inside the last one.
TEST(SpokenAliases, MarkEachRewriteWithItsWrittenForm) {
    SpokenText spoken = applySpokenForms("la p\xE1g. 3 y el 91 234 56 78 de Felipe II.", nullptr);
    // The abbreviation, the telephone number and the Roman numeral. The number is a single rewrite
    // although it becomes four elements below.
    ASSERT_EQ(spoken.rewrites.size(), 3u);
    BridgeChunk chunk;
    chunk.text = spoken.text;   // plain ASCII and "á", the same bytes in code page 437 but for á
    // The chunk is made by hand, without the module, so its text must be put in the code page the
    // module would use: á is E1 in Windows-1252 and A0 in 437. Both take one byte, so offsets stay
    // the same.
    for (char &c : chunk.text)
        if (c == '\xE1') c = '\xA0';
    // The one summary tag spans the whole text, and the same length serves for the chunk and for
    // the input because the two match byte for byte.
    chunk.tags.push_back({kTagSummary, 0, int32_t(spoken.text.size()), 0, int32_t(spoken.text.size()), 0x101});
    SsmlWriter writer;
    // The writer hands over a range of the decoded chunk and puts the returned markup in its
    // place. The function holds the rewrites by reference, so they must live until write() has
    // returned.
    writer.setTextWriter([&](const DecodedChunk &decoded, size_t from, size_t to) {
        return withSpokenAliases(decoded, from, to, spoken.rewrites);
    });
    std::string document = writer.write(chunk, spoken.text);
    EXPECT_NE(document.find("la <sub alias=\"p\xC3\xA1gina\">p\xC3\xA1g.</sub> 3 y el "), std::string::npos) << document;
    EXPECT_NE(document.find("<sub alias=\"noventa y uno\">91</sub>, <sub alias=\"doscientos treinta y cuatro\">234</sub>, "
                            "<sub alias=\"cincuenta y seis\">56</sub>, <sub alias=\"setenta y ocho\">78</sub> de"),
              std::string::npos) << document;
    // The stop that ends the sentence is inside the alias as well as in the written form, with
    // nothing left between the element and the end of the voice.
    EXPECT_NE(document.find("Felipe <sub alias=\"segundo.\">II.</sub></voice>"), std::string::npos) << document;
}
