// SPDX-License-Identifier: MIT
// The HTML report: one band per chunk, one badge per tag, the regions shaded and the words
// the output lacks struck through, and nothing that the page would fetch.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "bridge_support.h"
#include "html_report.h"
#include "ssml_in.h"
#include "spoken_reader.h"

#include <cstdio>

namespace {

// Checks the report by running short texts through the real module, handing the chunks to
// htmlReport and searching the page for exact markup. count tallies a pattern, stepping one
// character after each hit, and report fills in a source with only a name, an input and end
// reasons. Tests that need rewrites, warnings, SSML or audio fill a ReportSource themselves and
// point it at locals, which have to live until htmlReport returns. Inputs are Windows-1252 bytes,
// while the page and the decoded chunks are expected in UTF-8. One test leaves the page aside and
// checks the look-up data through the decoded chunks.
size_t count(const std::string &text, const std::string &pattern) {
    size_t n = 0;
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) n++;
    return n;
}

std::string report(const std::string &text, const std::vector<BridgeChunk> &chunks) {
    ReportSource source;
    source.name = "prueba.txt";
    source.input = text;
    // One reason for each chunk, so the list matches the chunks in length whatever the module
    // makes of the text.
    source.endReasons.assign(chunks.size(), "sentence end");
    return htmlReport(source, chunks);
}

TEST(HtmlReport, HasABandPerChunkAndABadgePerTag) {
    // The literal is split before B2 because B and 2 are hex digits and would be read as part of
    // the \x1B escape.
    std::string text = "Uno \x1BR7dos.\x1BH300 Tres\x1BN4 cuatro. Cinco\x1B" "B2 seis.";
    std::vector<BridgeChunk> chunks = runModule(text);
    size_t tags = 0;
    for (const BridgeChunk &chunk : chunks) tags += chunk.tags.size();
    std::string page = report(text, chunks);
    EXPECT_EQ(count(page, "<section class=\"band\""), chunks.size());
    EXPECT_EQ(count(page, "<span class=\"badge "), tags);
    // A lower bound, so that the two comparisons above can't pass with hardly any chunks.
    EXPECT_GE(chunks.size(), 4u);
    // The tooltip gives the same value twice: 300 in decimal is 0x12C, padded to eight digits.
    EXPECT_NE(page.find("role=\"tooltip\">pause 300\ntype 32, value 0x0000012C\ninput"), std::string::npos);
    EXPECT_NE(page.find("tabindex=\"0\">mark 4<span class=\"tip\""), std::string::npos);
    EXPECT_EQ(count(page, "tabindex=\"0\""), tags);   // every badge can be reached from the keyboard
    EXPECT_NE(page.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_EQ(count(page, "<div class=\"text\" lang=\"es\">"), chunks.size());
}

TEST(HtmlReport, ShadesRegionsAndStrikesWordsTheOutputLacks) {
    // One region of each kind: spelled, alternate and verbatim. Their contents reach the output,
    // so none may be struck through.
    std::string text = "Ver \x1B\\Spell=on\\ONU\x1B\\Spell=off\\, \x1B/(x)\x1B/ y \x1B/+C:\\x\x1B/+ fin.";
    std::string page = report(text, runModule(text));
    EXPECT_NE(page.find("<span class=\"spell\">ONU</span>"), std::string::npos) << page;
    EXPECT_NE(page.find("<span class=\"alt\">(x)</span>"), std::string::npos);
    EXPECT_NE(page.find("<span class=\"verbatim\">C:\\x</span>"), std::string::npos);
    EXPECT_EQ(count(page, "class=\"dropped\""), 1u);   // the legend's only

    // A word the host's look-up rewrote is not in the output as written.
    FakeHostReplies replies{{"casa", "CASA"}};
    std::string looked = "Una casa blanca.";
    std::string struck = report(looked, runModule(looked, replies));
    EXPECT_NE(struck.find("<span class=\"dropped\">casa</span>"), std::string::npos) << struck;
    // The legend's use of the class plus "casa": the words the host left alone are not struck.
    EXPECT_EQ(count(struck, "class=\"dropped\""), 2u);
}

TEST(HtmlReport, ListsEachRewrittenWordWithItsSpokenForm) {
    // The words are rewritten before the module runs, so its input already holds the spoken forms.
    // The report can show the original words only through source.spoken.
    SpokenText spoken = applySpokenForms("la p\xE1g. 3 cuesta 25 \x80.", nullptr);
    std::vector<BridgeChunk> chunks = runModule(spoken.text);
    ReportSource source;
    source.name = "prueba.txt";
    source.input = spoken.text;
    source.spoken = &spoken.rewrites;
    std::string page = htmlReport(source, chunks);
    // The bytes 0xE1 and 0x80 of the input appear here as their UTF-8 sequences, in the original
    // column too.
    EXPECT_NE(page.find("<tr><td>p\xC3\xA1g.</td><td>p\xC3\xA1gina</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>25 \xE2\x82\xAC</td><td>veinticinco euros</td></tr>"), std::string::npos);
}

// An engine host that answers the module's look-ups from the installed data, as
// docs/integration.md shows: the abbreviations are said, and "Sr." ends no clause.
TEST(SpokenLookupData, AnswersTheModulesLookUps) {
    FILE *in = std::fopen(VELMORA_SPOKEN_DATA, "rb");
    ASSERT_NE(in, nullptr) << VELMORA_SPOKEN_DATA;
    FakeHostReplies replies;
    char line[256];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        std::string entry = line;
        size_t tab = entry.find('\t');
        // Comment lines and lines without a tab hold no entry.
        if (entry[0] == '#' || tab == std::string::npos) continue;
        // The replacement runs from the tab to the line end: in "a.", tab, "bc", newline, the tab
        // is at 2 and the newline at 5, so 5 - 2 - 1 = 2 characters are taken. On a last line
        // without a newline the search gives npos, the length becomes huge and substr stops at the
        // end of the string.
        replies.push_back({entry.substr(0, tab), entry.substr(tab + 1, entry.find_first_of("\r\n") - tab - 1)});
    }
    std::fclose(in);
    // Shows that the file was really parsed; a few stray entries would not do.
    EXPECT_GT(replies.size(), 150u);
    std::vector<BridgeChunk> chunks = runModule("El Sr. Gil vio la P\xE1g. 3 (Avda. Sol), etc. Luego se fue.", replies);
    // The points of "Sr.", "Pág." and "Avda." must not split the text, but the one of "etc."
    // before a capital does. The assertion also guards the indexing below.
    ASSERT_EQ(chunks.size(), 2u);
    // Each abbreviation is replaced together with its point, so the first chunk ends in "etcétera"
    // without a full stop.
    EXPECT_EQ(decodeChunk(chunks[0], "").utf8, "El se\xC3\xB1or Gil vio la p\xC3\xA1gina 3 (avenida Sol), etc\xC3\xA9tera");
    EXPECT_EQ(decodeChunk(chunks[1], "").utf8, "Luego se fue.");
}

TEST(HtmlReport, NeedsNothingFromOutside) {
    std::string text = "Hola \x1BR7mundo.\x1B" "B1 Fin \xE9" "xito.";
    std::string page = report(text, runModule(text));
    // Holds for a report without speech or SSML warnings: those add a src with embedded data, a
    // script and links within the page, as the tests below expect.
    std::regex outside("src\\s*=|href\\s*=|url\\(|@import|<script|<link", std::regex::icase);
    EXPECT_FALSE(std::regex_search(page, outside));
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("\xC3\xA9xito"), std::string::npos);   // the input's é, in UTF-8
}

TEST(HtmlReport, ListsTheWarnings) {
    std::string text = "Uno dos.";
    ReportSource source;
    source.name = "prueba.txt";
    source.input = text;
    source.warnings = {"prueba.txt:1:4: the control byte 0x01 <here>", "prueba.txt:2:1: another"};
    std::string page = htmlReport(source, runModule(text));
    // The angle brackets of a warning must come out as entities, or the browser would take
    // "<here>" for a tag.
    EXPECT_NE(page.find("<summary>2 warnings</summary><ul><li>prueba.txt:1:4: the control byte 0x01 &lt;here&gt;</li>"
                        "<li>prueba.txt:2:1: another</li></ul>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<li>Warnings: 2</li>"), std::string::npos);   // the summary counts them too
    EXPECT_EQ(report(text, runModule(text)).find("class=\"warnings\""), std::string::npos);   // none, no list
}

TEST(HtmlReport, ShowsSsmlWarningsAtTheirPlaceAndLinksThemFromTheSummary) {
    std::string document = "<speak>Uno. Dos <say-as interpret-as=\"address\">1/2</say-as> tres.</speak>";
    SsmlInput input = readSsml(document);
    ASSERT_TRUE(input.ok);
    ASSERT_EQ(input.warnings.size(), 1u);
    std::vector<BridgeChunk> chunks = runModule(input.text);
    ASSERT_EQ(chunks.size(), 2u);
    ReportSource source;
    source.name = "prueba.ssml";
    source.input = input.text;
    source.endReasons.assign(chunks.size(), "sentence end");
    source.ssml = &input;
    source.document = &document;
    std::string page = htmlReport(source, chunks);
    EXPECT_NE(page.find("Warnings: 1"), std::string::npos);
    // "Uno." is the first chunk and the warning concerns "1/2" in the second sentence, so the link
    // leads to chunk 2.
    EXPECT_NE(page.find("<a href=\"#chunk-2\">chunk 2</a>"), std::string::npos) << page;
    size_t band = page.find("id=\"chunk-2\""), warning = page.find("class=\"warning\"");
    // Asserted first because npos is larger than any position and would pass the comparisons that
    // follow.
    ASSERT_NE(warning, std::string::npos);
    EXPECT_GT(warning, band);
    // Searching from the band onwards skips the first chunk's text, and looking for "1/2" from
    // there skips any mention of it higher up the page.
    size_t text = page.find("<div class=\"text\"", band);
    EXPECT_GT(warning, text);
    EXPECT_LT(warning, page.find("1/2", text));   // in the band's text, before what it is about
}

TEST(HtmlReport, WithSpeechEmbedsTheAudioAndAPlayButtonPerBand) {
    std::string text = "Uno. Dos. Tres.";
    std::vector<BridgeChunk> chunks = runModule(text);
    ASSERT_EQ(chunks.size(), 3u);
    ReportSource source;
    source.name = "prueba.txt";
    source.input = text;
    source.endReasons.assign(chunks.size(), "sentence end");
    // Not playable, but enough to check the embedding: twelve bytes become sixteen base64
    // characters with no padding, and the closing quote in the expected text shows that nothing
    // follows them.
    std::string wav = "RIFF....WAVE";
    source.wav = &wav;
    // One start time per chunk, in seconds; the third is expected in its band with three decimals,
    // as 1.250.
    source.chunkSeconds = {0, 0.5, 1.25};
    std::string page = htmlReport(source, chunks);
    EXPECT_NE(page.find("<audio id=\"speech\" controls preload=\"auto\" src=\"data:audio/wav;base64,UklGRi4uLi5XQVZF\""),
              std::string::npos);
    EXPECT_EQ(count(page, "<button class=\"play\""), 3u);
    EXPECT_NE(page.find("id=\"chunk-3\" data-start=\"1.250\""), std::string::npos);
    EXPECT_NE(page.find("<script>"), std::string::npos);
    EXPECT_EQ(report(text, chunks).find("<script"), std::string::npos);   // no speech, no script
}

}  // namespace
