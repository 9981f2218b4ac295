// SPDX-License-Identifier: MIT
// The HTML report: one band per chunk, one badge per tag, the regions shaded and the words
// the output lacks struck through, and nothing that the page would fetch.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "bridge_support.h"
#include "html_report.h"

namespace {

size_t count(const std::string &text, const std::string &pattern) {
    size_t n = 0;
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) n++;
    return n;
}

std::string report(const std::string &text, const std::vector<BridgeChunk> &chunks) {
    ReportSource source;
    source.name = "prueba.txt";
    source.input = text;
    source.endReasons.assign(chunks.size(), "sentence end");
    return htmlReport(source, chunks);
}

TEST(HtmlReport, HasABandPerChunkAndABadgePerTag) {
    std::string text = "Uno \x1BR7dos.\x1BH300 Tres\x1BN4 cuatro. Cinco\x1B" "B2 seis.";
    std::vector<BridgeChunk> chunks = runModule(text);
    size_t tags = 0;
    for (const BridgeChunk &chunk : chunks) tags += chunk.tags.size();
    std::string page = report(text, chunks);
    EXPECT_EQ(count(page, "<section class=\"band\""), chunks.size());
    EXPECT_EQ(count(page, "<span class=\"badge "), tags);
    EXPECT_GE(chunks.size(), 4u);
    EXPECT_NE(page.find("title=\"pause 300\ntype 32, value 0x0000012C\ninput"), std::string::npos);
    EXPECT_NE(page.find(">mark 4</span>"), std::string::npos);
}

TEST(HtmlReport, ShadesRegionsAndStrikesWordsTheOutputLacks) {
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
    EXPECT_EQ(count(struck, "class=\"dropped\""), 2u);
}

TEST(HtmlReport, NeedsNothingFromOutside) {
    std::string text = "Hola \x1BR7mundo.\x1B" "B1 Fin \xE9" "xito.";
    std::string page = report(text, runModule(text));
    std::regex outside("src\\s*=|href\\s*=|url\\(|@import|<script|<link", std::regex::icase);
    EXPECT_FALSE(std::regex_search(page, outside));
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("\xC3\xA9xito"), std::string::npos);   // the input's é, in UTF-8
}

}  // namespace
