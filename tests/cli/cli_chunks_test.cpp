// SPDX-License-Identifier: MIT
// Why a chunk ended, as velmora-cli tells it from the text around the chunk's input span.
#include <string>

#include <gtest/gtest.h>

#include "cli_chunks.h"

namespace {

struct Ended {
    std::string input;      // the bytes the module read
    int32_t start, length;  // the chunk's summary span
    uint32_t summary;
    const char *readMode;
    ChunkEnd end;
};

class ChunkEnds : public testing::TestWithParam<Ended> {};

TEST_P(ChunkEnds, AreTheReasonTheCutFellThere) {
    const Ended &c = GetParam();
    EXPECT_EQ(chunkEnd(c.input, c.start, c.length, c.summary, c.readMode), c.end) << chunkEndName(c.end);
}

// The cuts of the read modes: a sentence mark before a blank and a capital, a blank line, a
// code that cuts (speaker, S value, wait, read mode, style tag), a flush code, the word and
// spell read modes, the line ends of terminator mode, and the length limit.
INSTANTIATE_TEST_SUITE_P(Cuts, ChunkEnds, testing::Values(
    Ended{"Hola. Adios.", 0, 6, 0x101, "sentence", ChunkEnd::Sentence},
    Ended{"Dijo \"hola.\" Luego", 0, 13, 0x101, "sentence", ChunkEnd::Sentence},   // a closing quote after the mark
    Ended{"Se fue\x85 Y volvi\xF3.", 0, 8, 0x101, "sentence", ChunkEnd::Sentence},   // the ellipsis character
    Ended{"Hola. Adios.", 6, 6, 0x101, "sentence", ChunkEnd::EndOfText},
    Ended{"Hola.\n \n", 0, 5, 0x101, "sentence", ChunkEnd::EndOfText},
    Ended{"Hola. \x1BR5", 0, 6, 0x101, "sentence", ChunkEnd::EndOfText},        // a rate code does not cut
    Ended{"uno\n\ndos", 0, 3, 0x101, "sentence", ChunkEnd::BlankLine},
    Ended{"uno\r\n\r\ndos", 0, 5, 0x101, "sentence", ChunkEnd::BlankLine},
    Ended{"uno \x1BSF3" "dos", 0, 4, 0x101, "sentence", ChunkEnd::Code},
    Ended{"uno \x1Bs5" "dos", 0, 4, 0x101, "sentence", ChunkEnd::Code},
    Ended{"uno\x1BW3 dos", 0, 3, 0x101, "sentence", ChunkEnd::Code},
    Ended{"uno\x1BM1 dos", 0, 3, 0x101, "sentence", ChunkEnd::Code},
    Ended{"uno \x1B\\ chr = whisper\\dos", 0, 4, 0x101, "sentence", ChunkEnd::Code},
    Ended{"uno \x1BH5 \x1B\\Spk=M1\\dos", 0, 4, 0x101, "sentence", ChunkEnd::Code},   // past a pause
    Ended{"uno\x1B" "E dos", 0, 5, 0x101, "sentence", ChunkEnd::Code},               // flush
    Ended{"\x1B" "B3", 0, 3, 0x3310, "sentence", ChunkEnd::Code},                   // a beep chunk
    Ended{"Hola mundo", 0, 4, 0x101, "word", ChunkEnd::ReadMode},
    Ended{"ab", 0, 1, 0x101, "spell", ChunkEnd::ReadMode},
    Ended{"una\ndos", 0, 3, 0x101, "terminator", ChunkEnd::ReadMode},
    // A heading and the line before a list item end at their line end, without a mark; the
    // module's span takes the line end in.
    Ended{"AVISO\nEl dos.", 0, 6, 0x101, "sentence", ChunkEnd::LineEnd},
    Ended{"Lista:\n1. uno\n2. dos", 7, 7, 0x101, "sentence", ChunkEnd::LineEnd},
    Ended{"uno, dos tres", 0, 5, 0x101, "sentence", ChunkEnd::Length},
    Ended{"uno dos", 0, 4, 0x101, "sentence", ChunkEnd::Length}));

TEST(ChunkEnds, HaveNamesForPeopleAndKeysForScripts) {
    EXPECT_STREQ(chunkEndName(ChunkEnd::Length), "length limit");
    EXPECT_STREQ(chunkEndKey(ChunkEnd::BlankLine), "blank-line");
    EXPECT_STREQ(chunkEndKey(ChunkEnd::EndOfText), "end-of-text");
}

}  // namespace
