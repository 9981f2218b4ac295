// SPDX-License-Identifier: MIT
// How velmora-cli shows what the module returns: chunks, tags, attributes and JSON lines.
#include <string>

#include <gtest/gtest.h>

#include "cli_format.h"
#include "velmora.h"

namespace {

// Table-driven checks of the code that turns received chunks into text for people and into JSON
// lines. Chunks go in as code page 437 and must come out as UTF-8 with control bytes spelled as
// bracketed names. Tag values are decoded twice, as a short phrase and as a JSON object, from rows
// of the same shape. The whole-message tests share one sample built by rateChunk, and each gets
// its own copy to alter. The findDrops tests work on the other end: they take input text and
// expect the byte offset where something gets lost.
struct Shown {
    std::string chunk;   // code page 437, as the module delivers it
    std::string shown;   // UTF-8
};

class VisibleChunk : public testing::TestWithParam<Shown> {};

TEST_P(VisibleChunk, ShowsControlSequencesByName) { EXPECT_EQ(visibleChunk(GetParam().chunk), GetParam().shown); }

// The longest form has to win: DC1 and "/" alone is alt, but "/+" and "/~" are the two verbatim
// marks. An argument byte is printed inside the brackets, so "@N" gives "pos N". When the next
// byte fits no sequence, only the introducer is replaced and that byte stays as text. Literals are
// split before a letter such as A because a hex escape would otherwise swallow it as another
// digit.
INSTANTIATE_TEST_SUITE_P(Sequences, VisibleChunk, testing::Values(
    Shown{"a \x11/ b", "a ⟨alt⟩ b"},
    Shown{" \x11/+ C:\\x \x11/+ ", " ⟨verbatim⟩ C:\\x ⟨verbatim⟩ "},
    Shown{"\x11/~raw\x11/~", "⟨verbatim~⟩raw⟨verbatim~⟩"},
    Shown{" \x11\" cita", " ⟨quote⟩ cita"},
    Shown{" \x11@N banco", " ⟨pos N⟩ banco"},
    Shown{" \x11P4 x", " ⟨P 4⟩ x"},
    Shown{" \x0FS o \x0FS ", " ⟨spell⟩ o ⟨spell⟩ "},
    Shown{" \x0F" "A dir \x0F" "A ", " ⟨pron⟩ dir ⟨pron⟩ "},
    Shown{"\x11", "⟨DC1⟩"},                         // an introducer cut off at the end
    Shown{"\x11" "x", "⟨DC1⟩x"},
    Shown{"\x0F" "x", "⟨SI⟩x"}));

// Bytes above 0x7F go through the code page, so 0xA1 is í here and not the ¡ of Windows-1252.
// Control bytes without a short name fall back to hex. The NUL row passes a length of 3, since a
// plain literal would end at the NUL and test only "a".
INSTANTIATE_TEST_SUITE_P(CodePage437, VisibleChunk, testing::Values(
    Shown{"d\xA1" "as", "días"},
    Shown{"Espa\xA4" "a \xA5", "España Ñ"},
    Shown{"\xA8" "Qu\x82? \xAD" "Ya!", "¿Qué? ¡Ya!"},
    Shown{"\x80\x87\x81\xE1", "Çç\xC3\xBCß"},
    Shown{"\xAE" "a\xAF", "«a»"},
    Shown{"\x15 3", "§ 3"},                          // the section sign's code page 437 glyph
    Shown{"a\tb\nc\rd\x1B" "e", "a⟨TAB⟩b⟨LF⟩c⟨CR⟩d⟨ESC⟩e"},
    Shown{std::string("a\0b", 3), "a⟨NUL⟩b"},
    Shown{"\x01\x7F", "⟨0x01⟩⟨0x7F⟩"}));

// Serves both decoders: says holds a phrase for describeTag and a JSON object for tagMeaningJson.
struct Decoded {
    int32_t type;
    uint32_t value;
    const char *says;
};

class TagDescription : public testing::TestWithParam<Decoded> {};

TEST_P(TagDescription, DecodesTheValue) {
    // The four zeros are the input and output spans; the rows expect a result that depends on type
    // and value alone.
    ReceivedTag tag{GetParam().type, 0, 0, 0, 0, GetParam().value};
    EXPECT_EQ(describeTag(tag), GetParam().says);
}

// The low byte picks the kind and the bytes above it carry the detail. In 0x03020101 the low 01 is
// text, 02 selects F and the top 03 is the number, giving F3. In 0x00003510 the 0x10 is a beep and
// 0x35 is the character '5'. A low byte that is not known is shown in hex instead of being hidden.
INSTANTIATE_TEST_SUITE_P(Summaries, TagDescription, testing::Values(
    Decoded{VM_TAG_SUMMARY, 0x00000101, "text"},
    Decoded{VM_TAG_SUMMARY, 0x03020101, "text speaker F3"},
    Decoded{VM_TAG_SUMMARY, 0x01010101, "text speaker M1"},
    Decoded{VM_TAG_SUMMARY, 0x00000002, "name code"},
    Decoded{VM_TAG_SUMMARY, 0x00003510, "beep 5"},
    Decoded{VM_TAG_SUMMARY, 0x00006320, "tone c"},
    Decoded{VM_TAG_SUMMARY, 0x00000040, "articulation"},
    Decoded{VM_TAG_SUMMARY, 0x00000080, "reset to defaults"},
    Decoded{VM_TAG_SUMMARY, 0x00000007, "kind 0x07"}));

// For prosody the low half names the setting and the high half its level, which may be a digit
// character or a plain number: 0x0035 reads as 5 and 0x0007 as 7. The bookmark 4000000000 is above
// the signed 32-bit maximum of 2147483647, so the value must be printed unsigned.
INSTANTIATE_TEST_SUITE_P(Values, TagDescription, testing::Values(
    Decoded{VM_TAG_PROSODY, 0x00350004, "rate 5"},
    Decoded{VM_TAG_PROSODY, 0x00370002, "pitch 7"},
    Decoded{VM_TAG_PROSODY, 0x00070001, "volume 7"},
    Decoded{VM_TAG_PROSODY, 0x00380008, "S 8"},
    Decoded{VM_TAG_PROSODY, 0x00030010, "style whisper"},
    Decoded{VM_TAG_PROSODY, 0x00050010, "style computer"},
    Decoded{VM_TAG_PROSODY, 0x00000010, "style normal"},
    Decoded{VM_TAG_PROSODY, 0x00010020, "prosody 0x00010020"},
    Decoded{VM_TAG_PAUSE, 500, "pause 500"},
    Decoded{VM_TAG_BOOKMARK, 42, "bookmark 42"},
    Decoded{VM_TAG_BOOKMARK, 4000000000u, "bookmark 4000000000"},
    Decoded{VM_TAG_WAIT, 0x33, "wait 3"},
    Decoded{VM_TAG_WORD_RUN, 0x30, "word run"},
    Decoded{64, 9, "value 0x00000009"}));

TEST(TagNames, NameEveryTypeTheModuleDelivers) {
    EXPECT_EQ(tagTypeName(VM_TAG_SUMMARY), "summary");
    EXPECT_EQ(tagTypeName(VM_TAG_WORD_RUN), "word-run");
    EXPECT_EQ(tagTypeName(VM_TAG_BOOKMARK), "bookmark");
    EXPECT_EQ(tagTypeName(VM_TAG_PROSODY), "prosody");
    EXPECT_EQ(tagTypeName(VM_TAG_PAUSE), "pause");
    EXPECT_EQ(tagTypeName(VM_TAG_WAIT), "wait");
    // A type without a name keeps its number, so the output still tells it apart.
    EXPECT_EQ(tagTypeName(4), "type-4");
}

// Each entry is position:value, counted from zero. An empty list and a list of zeros read the
// same.
TEST(Attributes, ListOnlyTheNonZeroBytes) {
    EXPECT_EQ(describeAttributes({1, 0, 0, 2, 0}), "0:1 3:2");
    EXPECT_EQ(describeAttributes({0, 0}), "none");
    EXPECT_EQ(describeAttributes({}), "none");
}

// The text is 9 bytes, the last a bare DC1, with one attribute for each byte. The second tag
// covers 5 input bytes but has output length 0. End reason, read mode and file spans are left
// unset, which the exact comparisons below rely on.
ReceivedMessage rateChunk() {
    ReceivedMessage message;
    message.result = VM_OK;
    message.text = "Hola \"a\"\x11";
    message.attributes = {1, 0, 0, 0, 0, 1, 0, 0, 0};
    message.tags = {ReceivedTag{VM_TAG_SUMMARY, 0, 12, 0, 9, 0x00000101},
                    ReceivedTag{VM_TAG_PROSODY, 5, 5, 5, 0, 0x00350004}};
    return message;
}

// Compares the full line, so field order counts. Attributes are sparse [position, value] pairs,
// and hex keeps the raw bytes beside the decoded text. The value 0x00350004 is written in decimal
// as 3473412.
TEST(JsonLines, CarryEveryFieldOnOneLine) {
    EXPECT_EQ(formatMessageJson(rateChunk(), 1),
              "{\"n\":1,\"result\":0,\"length\":9,\"text\":\"Hola \\\"a\\\"\\u0011\",\"hex\":\"486f6c612022612211\","
              "\"attributes\":[[0,1],[5,1]],\"tags\":["
              "{\"type\":1,\"name\":\"summary\",\"inStart\":0,\"inLength\":12,\"outStart\":0,\"outLength\":9,\"value\":257,"
              "\"meaning\":{\"type\":\"summary\",\"kind\":\"text\"}},"
              "{\"type\":16,\"name\":\"prosody\",\"inStart\":5,\"inLength\":5,\"outStart\":5,\"outLength\":0,"
              "\"value\":3473412,\"meaning\":{\"type\":\"prosody\",\"kind\":\"rate\",\"level\":5}}]}\n");
}

TEST(JsonLines, CarryTheEndReasonTheReadModeAndTheFileSpans) {
    ReceivedMessage message = rateChunk();
    message.end = ChunkEnd::Sentence;
    message.readMode = "word";
    message.tags[0].fileStart = 2;
    message.tags[0].fileLength = 14;
    std::string line = formatMessageJson(message, 1);
    EXPECT_NE(line.find("\"value\":257,\"fileStart\":2,\"fileLength\":14,\"meaning\""), std::string::npos) << line;
    EXPECT_NE(line.find("],\"end\":\"sentence\",\"readMode\":\"word\"}\n"), std::string::npos) << line;
    // People get the wording "sentence end" where the JSON has "sentence".
    EXPECT_NE(formatMessage(message, 1).find("[1] ok, 9 bytes, ends: sentence end\n"), std::string::npos);
}

class TagMeaning : public testing::TestWithParam<Decoded> {};

// The JSON form differs from the phrases: the tone level 'c' is read as a hex digit and becomes
// 12, and a style carries both its name and its code.
TEST_P(TagMeaning, DecodesTheValueForScripts) {
    ReceivedTag tag{GetParam().type, 0, 0, 0, 0, GetParam().value};
    EXPECT_EQ(tagMeaningJson(tag), GetParam().says);
}

// Values as the integration guide and the control-code page give them.
INSTANTIATE_TEST_SUITE_P(Values, TagMeaning, testing::Values(
    Decoded{VM_TAG_SUMMARY, 0x03020101, "{\"type\":\"summary\",\"kind\":\"text\",\"speaker\":\"F3\"}"},
    Decoded{VM_TAG_SUMMARY, 0x01010101, "{\"type\":\"summary\",\"kind\":\"text\",\"speaker\":\"M1\"}"},
    Decoded{VM_TAG_SUMMARY, 0x00003310, "{\"type\":\"summary\",\"kind\":\"beep\",\"level\":3}"},
    Decoded{VM_TAG_SUMMARY, 0x00006320, "{\"type\":\"summary\",\"kind\":\"tone\",\"level\":12}"},
    Decoded{VM_TAG_SUMMARY, 0x00000002, "{\"type\":\"summary\",\"kind\":\"name\"}"},
    Decoded{VM_TAG_SUMMARY, 0x00000040, "{\"type\":\"summary\",\"kind\":\"articulation\"}"},
    Decoded{VM_TAG_SUMMARY, 0x00000080, "{\"type\":\"summary\",\"kind\":\"reset\"}"},
    Decoded{VM_TAG_PROSODY, 0x00370004, "{\"type\":\"prosody\",\"kind\":\"rate\",\"level\":7}"},
    Decoded{VM_TAG_PROSODY, 0x00370002, "{\"type\":\"prosody\",\"kind\":\"pitch\",\"level\":7}"},
    Decoded{VM_TAG_PROSODY, 0x00080001, "{\"type\":\"prosody\",\"kind\":\"volume\",\"level\":8}"},
    Decoded{VM_TAG_PROSODY, 0x00340008, "{\"type\":\"prosody\",\"kind\":\"s\",\"level\":4}"},
    Decoded{VM_TAG_PROSODY, 0x00030010, "{\"type\":\"prosody\",\"kind\":\"style\",\"style\":\"whisper\",\"code\":3}"},
    Decoded{VM_TAG_WORD_RUN, 0x30, "{\"type\":\"word-run\"}"},
    Decoded{VM_TAG_BOOKMARK, 42, "{\"type\":\"bookmark\",\"number\":42}"},
    Decoded{VM_TAG_PAUSE, 500, "{\"type\":\"pause\",\"length\":500}"},
    Decoded{VM_TAG_WAIT, 0x33, "{\"type\":\"wait\",\"level\":3}"},
    Decoded{64, 1, "{\"type\":\"unknown\"}"}));

struct Dropped {
    std::string input;   // Windows-1252, as the module reads it
    size_t at;
    const char *says;
};

class Drops : public testing::TestWithParam<Dropped> {};

TEST_P(Drops, AreFoundWhereTheModuleLosesText) {
    std::vector<Drop> drops = findDrops(GetParam().input);
    // Must be an ASSERT: with no drop found, reading drops[0] below would run past the end.
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].at, GetParam().at);
    EXPECT_NE(drops[0].what.find(GetParam().says), std::string::npos) << drops[0].what;
}

// The offsets prove where scanning resumes. ESC and "\Rate=5" take 8 bytes, " sin cerrar" 11 and
// the line feed 1, so the long word starts at 20. In the last row the second ESC is at 10 and R5
// follows it, which puts the sign at 13.
INSTANTIATE_TEST_SUITE_P(Input, Drops, testing::Values(
    Dropped{"ver " + std::string(257, 'w') + " fin", 4, "a word of 257 bytes"},
    Dropped{"un \xA9 autor", 3, "code page 437 cannot show it"},      // the copyright sign
    Dropped{"\x8A" "a", 0, "code page 437 cannot show it"},           // S caron
    Dropped{"20 \xB0" "C", 3, "writes a blank"},                     // the degree sign
    // A tag left unclosed ends at its line end or at the next ESC, as in the module, and
    // the text after it is looked at again.
    Dropped{"\x1B\\Rate=5 sin cerrar\n" + std::string(257, 'w'), 20, "a word of 257 bytes"},
    Dropped{"\x1B\\Rate=5 x\r\n\xA9 y\\", 12, "code page 437 cannot show it"},
    Dropped{"\x1B\\Rate=5 x\x1BR5\xA9\\", 13, "code page 437 cannot show it"}));

// The counterpart of the rows above: 256 bytes is the longest word that passes. Byte 0x80 is the
// euro sign, which code page 437 lacks, yet it must not be reported.
TEST(Drops, PassOverWordsUpToTheLimitVerbatimRegionsAndWhatIsWrittenOut) {
    EXPECT_TRUE(findDrops(std::string(256, 'w')).empty());
    EXPECT_TRUE(findDrops("\x1B/+" + std::string(300, 'w') + " \xA9\x1B/+").empty());
    EXPECT_TRUE(findDrops("\x1B\\Prn=" + std::string(300, 'w') + "\\").empty());
    EXPECT_TRUE(findDrops("25 \x80, Stra\xDF" "e, \xF1, \xA0").empty());
}

// After a terminator mark a TAB is a blank of the gap, kept or ended with it, as the
// module reads it ("Hola.\tadios" gives "Hola. adios"); inside a sentence it is dropped and
// the words join ("uno\tdos" gives "unodos").
TEST(Drops, TabIsABlankAfterAMarkOnly) {
    // Of the five TABs only the one between "uno" and "dos", at offset 15, is reported. The others
    // follow a full stop, a colon or an exclamation mark, one of them with a blank between.
    std::vector<Drop> drops = findDrops("Hola.\tadios uno\tdos. \tTres:\t4 fin!\tya");
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].at, 15u);
    EXPECT_NE(drops[0].what.find("0x09"), std::string::npos) << drops[0].what;
}

TEST(JsonLines, GiveOnlyTheResultWhenThereIsNoChunk) {
    ReceivedMessage end;
    end.result = VM_END_OF_TEXT;
    EXPECT_EQ(formatMessageJson(end, 7), "{\"n\":7,\"result\":-5}\n");
}

TEST(JsonLines, DecodeTheTextFromCodePage437) {
    ReceivedMessage message;
    message.result = VM_OK;
    // Length counts code page bytes, 4 here, although í takes two bytes in the UTF-8 text.
    message.text = "d\xA1" "a\\";
    EXPECT_EQ(formatMessageJson(message, 2),
              "{\"n\":2,\"result\":0,\"length\":4,\"text\":\"día\\\\\",\"hex\":\"64a1615c\",\"attributes\":[],\"tags\":[]}\n");
}

TEST(PeopleFormat, ShowsTheChunkBetweenBarsAndEveryTagOnItsLine) {
    std::string shown = formatMessage(rateChunk(), 3);
    // A result of 0 from rfind with start 0 means the string begins with this text. The newline
    // right after "bytes" shows that no end reason was added.
    EXPECT_EQ(shown.rfind("[3] ok, 9 bytes\n", 0), 0u) << shown;   // no end reason known
    EXPECT_NE(shown.find("    |Hola \"a\"⟨DC1⟩|\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("    attributes 0:1 5:1\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("summary  text "), std::string::npos) << shown;
    EXPECT_NE(shown.find("prosody  rate 5 "), std::string::npos) << shown;
    EXPECT_NE(shown.find("in 5+5 "), std::string::npos) << shown;
    EXPECT_NE(shown.find("out 5+0  0x00350004\n"), std::string::npos) << shown;
}

TEST(PeopleFormat, NamesResultsWithoutAChunk) {
    ReceivedMessage message;
    message.result = VM_END_OF_TEXT;
    EXPECT_EQ(formatMessage(message, 4), "[4] end of text (-5)\n");
    message.result = VM_INVALID;
    EXPECT_EQ(formatMessage(message, 5), "[5] invalid (-3)\n");
}

}  // namespace
