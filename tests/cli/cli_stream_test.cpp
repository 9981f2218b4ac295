// SPDX-License-Identifier: MIT
// A text read a piece at a time is the text read whole: the same bytes, offsets, warnings,
// drops at the same places, and chunk ends.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_chunks.h"
#include "cli_format.h"
#include "cli_stream.h"
#include "cli_text.h"

namespace {

// Texts of a few hundred KB, cut into pieces of a few bytes or of the usual size, made of what may not
// be cut: notations (whole and begun), characters and their marks, a line end before a mark,
// characters Windows-1252 lacks, long words with blanked bytes inside, control bytes.
std::string generated(unsigned seed, bool windows1252) {
    static const char *const kUtf8[] = {
        "Hola. ", "Adi\xC3\xB3s, se\xC3\xB1or. ", "<ESC>R5", "<esc>\\Rate=5\\ ", "<<ESC>", "<", "<E", "<es", "<ESC",
        "e\xCC\x81", "n\xCC\x83\xCC\xA3", "\xCC\x81", "\n\xCC\x81x ", "\xEF\xAC\x81", "\xE2\x80\xB9", "<\xCC\xB8",
        "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\x00", "\t", "\r", "\r\n", "\n", "\n\n", "\xC2\xA9", "\xC2\xB0" "C ",
        "\xC5\xBD", "\xC2\xA0", "\xC3\xA9\xC3\xB1\xC3\xA9\xC3\xB1", "Sr. P\xC3\xA9rez ", "<ESC>\\Spk=F3\\", "<ESC>N42 "};
    static const char *const kWindows1252[] = {"Hola. ", "se\xF1or ", "<ESC>R5", "<esc>", "<<ESC>", "<", "<E",
                                               "<Es", "\x00", "\r", "\x8E", "\xA9", "\n", "\n\n", "\xA0"};
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < 300000) {
        if (random() % 40 == 0) {
            text += std::string(300 + random() % 200, 'w');
            text += windows1252 ? "\xA9" : "\xC2\xA9";
            text += "ww ";
        } else if (windows1252) {
            text += kWindows1252[random() % (sizeof kWindows1252 / sizeof *kWindows1252)];
        } else {
            const char *part = kUtf8[random() % (sizeof kUtf8 / sizeof *kUtf8)];
            text += *part ? std::string(part) : std::string(1, '\0');
        }
    }
    return text;
}

struct Case {
    unsigned seed;
    InputEncoding encoding;
    bool escNotation;
    bool byteOrderMark;
    size_t pieceBytes;
    size_t pageMemory;   // 0: only the page at hand is kept, every other converted again
};

class StreamedTextTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const Case &c = GetParam();
        file = std::string(c.byteOrderMark ? "\xEF\xBB\xBF" : "") + generated(c.seed, c.encoding == InputEncoding::Windows1252);
        stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), stream), file.size());
        std::vector<TextProblem> problems;
        ASSERT_TRUE(toWindows1252(file, c.encoding, Unmappable::Translit, whole, problems, wholeWarnings, &offsets));
        if (c.escNotation) whole = expandEscNotation(whole, &offsets);
    }
    void TearDown() override {
        if (stream) std::fclose(stream);
    }
    std::string file, whole;
    std::vector<uint32_t> offsets;
    std::vector<TextProblem> wholeWarnings;
    FILE *stream = nullptr;
};

TEST_P(StreamedTextTest, IsTheTextReadWhole) {
    const Case &c = GetParam();
    StreamedText streamed(stream, c.encoding, Unmappable::Translit, c.escNotation, c.pieceBytes, c.pageMemory);
    std::vector<TextProblem> warnings;
    bool problems = false;
    ASSERT_TRUE(streamed.scan([&](std::vector<TextProblem> &found, std::vector<TextProblem> &refused) {
        warnings.insert(warnings.end(), found.begin(), found.end());
        problems = problems || !refused.empty();
    }));
    EXPECT_FALSE(problems);
    ASSERT_EQ(warnings.size(), wholeWarnings.size());
    for (size_t i = 0; i < warnings.size(); ++i) {
        EXPECT_EQ(warnings[i].line, wholeWarnings[i].line) << i;
        EXPECT_EQ(warnings[i].column, wholeWarnings[i].column) << i;
        EXPECT_EQ(warnings[i].what, wholeWarnings[i].what) << i;
    }
    ASSERT_EQ(streamed.size(), whole.size());
    std::string copied(whole.size(), '\0');
    streamed.copy(0, copied.size(), &copied[0]);
    EXPECT_TRUE(copied == whole);
    // Backwards, so that pages let go of are converted again.
    for (size_t at = whole.size() + 1; at-- > 0;) {
        ASSERT_EQ(streamed.offset(at), offsets[at]) << at;
        if (at < whole.size()) {
            ASSERT_EQ(streamed[at], whole[at]) << at;
        }
    }
    EXPECT_EQ(streamed.offset(whole.size() + 7), offsets.back());

    // The drops and their places.
    std::vector<Drop> drops = findDrops(whole);
    std::vector<size_t> dropOffsets;
    for (const Drop &drop : drops) dropOffsets.push_back(offsets[drop.at]);
    std::vector<std::pair<int, int>> places = linesAndColumns(file, c.encoding, dropOffsets);
    FilePlaces streamedPlaces(streamed);
    size_t found = 0;
    findDrops(streamed, [&](size_t at, const std::string &what, size_t openWord) {
        std::pair<int, int> place = streamedPlaces.place(at, openWord);
        if (found < drops.size()) {
            EXPECT_EQ(at, drops[found].at) << found;
            EXPECT_EQ(what, drops[found].what) << found;
            EXPECT_EQ(place, places[found]) << found;
        }
        found++;
    });
    EXPECT_EQ(found, drops.size());
    EXPECT_GT(found, 100u);

    // Chunk ends around every line end and ESC, in both read modes that differ.
    std::mt19937 random(c.seed);
    for (int i = 0; i < 3000; ++i) {
        int32_t start = int32_t(random() % whole.size()), length = int32_t(random() % 2000);
        for (const char *mode : {"sentence", "terminator"})
            ASSERT_EQ(chunkEnd(streamed, start, length, 0x101, mode), chunkEnd(whole, start, length, 0x101, mode))
                << start << "+" << length << " " << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, StreamedTextTest, testing::Values(
    Case{1, InputEncoding::Utf8, true, false, 65536, 0},
    Case{2, InputEncoding::Utf8, true, true, 65536, 1 << 20},
    Case{3, InputEncoding::Utf8, true, true, 5, 0},
    Case{4, InputEncoding::Utf8, false, false, 7, 4096},
    Case{5, InputEncoding::Windows1252, true, false, 65536, 0},
    Case{6, InputEncoding::Windows1252, true, false, 3, 1 << 20},
    Case{7, InputEncoding::Windows1252, false, false, 11, 0}));

TEST(StreamedText, SaysWhenTheFileChangedBetweenItsReadings) {
    const char *path = "streamed_text_changed.txt";
    FILE *stream = std::fopen(path, "w+b");
    ASSERT_NE(stream, nullptr);
    std::string text = generated(9, false);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), stream), text.size());
    ASSERT_EQ(std::fflush(stream), 0);
    StreamedText streamed(stream, InputEncoding::Utf8, Unmappable::Translit, true, 65536, 0);
    ASSERT_TRUE(streamed.scan([](std::vector<TextProblem> &, std::vector<TextProblem> &) {}));
    size_t size = streamed.size();
    ASSERT_GT(size, 200000u);
    (void)streamed[0];
    EXPECT_FALSE(streamed.changed());
    // Cut to its first 1000 bytes: the pieces after them cannot be read again.
    FILE *shorter = std::fopen(path, "wb");
    ASSERT_NE(shorter, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, 1000, shorter), 1000u);
    std::fclose(shorter);
    EXPECT_EQ(streamed[size - 1], ' ');
    EXPECT_TRUE(streamed.changed());
    std::fclose(stream);
    std::remove(path);
}

struct Ending {
    const char *text;
    bool mayGoOn;
};

class EscNotationEnding : public testing::TestWithParam<Ending> {};

TEST_P(EscNotationEnding, SaysWhenANotationMayCrossTheEnd) {
    EXPECT_EQ(escNotationMayGoOn(GetParam().text), GetParam().mayGoOn);
}

INSTANTIATE_TEST_SUITE_P(Endings, EscNotationEnding, testing::Values(
    Ending{"abc", false}, Ending{"abc<", true}, Ending{"a<E", true}, Ending{"a<es", true}, Ending{"<esC", true},
    Ending{"x<<ES", true}, Ending{"a<b", false}, Ending{"a<Ex", false}, Ending{"<ESC>", true}, Ending{"<ESC>.", false},
    Ending{"<a<", true}, Ending{"", false}));

TEST(SafeCut, FallsBeforeAStarterNeverBeforeAMark) {
    // "aé" then a combining acute: the cut is before the é's lead byte or the a, never
    // before the mark.
    std::string bytes = "xa\xC3\xA9\xCC\x81";
    size_t cut = safeCut(bytes, 0, InputEncoding::Utf8);
    EXPECT_EQ(cut, 2u);
    EXPECT_EQ(safeCut("\xCC\x81\xCC\x81", 0, InputEncoding::Utf8), 0u);
    EXPECT_EQ(safeCut("ab\xCC\x81", 0, InputEncoding::Utf8), 1u);
}

}  // namespace
