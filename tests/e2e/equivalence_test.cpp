// SPDX-License-Identifier: MIT
// The fast paths against the general code: every text of a varied corpus (prose, every code
// and tag, regions, spell mode, look-up replies, pauses in the input) goes through the
// module once with the fast paths and once without them. The host must not be able to
// tell: the messages (text, attribute bytes, tags, results) and the whole sequence of host
// calls, with their arguments and in their order, are compared.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fast_paths.h"
#include "support/fake_host.h"

namespace {

// Words of every shape the scanner tells apart: plain, accented, with one mark inside or
// at the end, abbreviations, initials, quotes and brackets around them, numbers, the euro
// sign, the sharp s, control bytes, and words around the 256-byte limit.
const std::vector<std::string> &wordPieces() {
    static const std::vector<std::string> kWords = {
        "casa", "Hola", "adios", "P\xC9REZ", "ni\xF1o", "canci\xF3n", "el", "de", "a", "y", "que", "Linux",
        "Sr.", "Sra.", "p\xE1g.", "etc.", "J.R.R.", "EE.UU.", "a.b)", "3.14", "1:2", "don't", "e-mail",
        "\xAB" "dijo\xBB", "\x80" "5", "stra\xDF" "e", "x\x9Fy", "fin.", "fin!", "\xBFqu\xE9?", "\xA1ya!", "uno;",
        "dos:", "(nota)", "\"cita.\"", "'x'", "\x93hola\x94", "[1]", "u.s.w.", "Hola.Adios", "5.", "A.",
        "ex.", "nota).", "\x01", "\x7F", "\x81", "\x0B", "\x8E", "\x9D", "\xA0", "!", ".", "?", ":", ";",
        "...", "?!", "\xB0", "\xB2", "\xD7", "\xF7", "tabla|x", "#x", "~", "\x85", "\x96", "\x97",
        "\x95", "*", "\xB7", "-", "--", "1.", "12.", "2.3.", "4)", "3.\xBA", "Art.", "Art\xED" "culo", "C\xEDa.",
        "Hnos.", "Garc\xEDa", "T\xCDTULO", "2024", "1234.", "12", "XIV", "Cap\xEDtulo", "(a)", "\t\x01\x7F",
        std::string(255, 'b'), std::string(256, 'c') + ".", std::string(257, 'd'), std::string(300, 'e') + ";",
    };
    return kWords;
}

// What stands between words: blanks of every kind, line ends, blank lines.
const std::vector<std::string> &gapPieces() {
    static const std::vector<std::string> kGaps = {
        " ", " ", " ", " ", " ", "  ", "\xA0", "\t", "\n", "\r\n", "\r", "\n\n", " \n \n", "\r\n\r\n",
        "    ", " \xA0 ", "\n ", " \n", "\t\t", "\n\t", "\n  ", "\r\n ",
    };
    return kGaps;
}

// Every code and tag, and the region and mode switches, some of them malformed.
const std::vector<std::string> &codePieces() {
    static const std::vector<std::string> kCodes = {
        "\x1BR5", "\x1BR0", "\x1BI7", "\x1BV12", "\x1BS3", "\x1BSF3", "\x1BsM2", "\x1BW4", "\x1B" "F", "\x1BP3",
        "\x1B" "B1", "\x1BT12", "\x1BTa", "\x1BTF", "\x1B" "Af", "\x1B" "AP", "\x1BN42", "\x1BH500", "\x1B\"",
        "\x1B@N", "\x1B@v", "\x1BM0", "\x1BM1", "\x1BM2", "\x1BM3", "\x1B" "E", "\x1B" "C", "\x1B/", "\x1B/",
        "\x1B/+ verbatim \x1B/~ bytes\n\x01 \x1B/+", "\x1B/~ otra\tregi\xF3n \x1B/~", "\x1B%nombre", "\x1B%text",
        "\x1BX", "\x1BR", "\x1B\n", "\x1B",
        "\x1B\\Pau=200\\", "\x1B\\Rate=150\\", "\x1B\\Pit=3\\", "\x1B\\Vol=90\\", "\x1B\\S=2\\",
        "\x1B\\Spk=F1\\", "\x1B\\Wait=10\\", "\x1B\\Rst\\", "\x1B\\Beep=3\\", "\x1B\\Tone=7\\",
        "\x1B\\Tone=c\\", "\x1B\\Tone=D\\", "\x1B\\Art=P\\", "\x1B\\Mrk=7\\", "\x1B\\Pp=nombre\\",
        "\x1B\\Pp=text\\", "\x1B\\Spell=on\\", "\x1B\\Spell=off\\", "\x1B\\Pron=addr\\", "\x1B\\Pron=std\\",
        "\x1B\\Chr=calm\\", "\x1B\\Chr=whisper\\", "\x1B\\Chr=normal\\", "\x1B\\Pos=N\\", "\x1B\\\"\\",
        "\x1B\\ \n Rate = 3 \\", "\x1B\\\\", "\x1B\\Xyz=1\\", "\x1B\\Rate=5 y m\xE1s\\", "\x1B\\Prn=palabra\\",
        "\x1B\\prn=Hola\\",
    };
    return kCodes;
}

class Random {
public:
    explicit Random(uint32_t seed) : state_(seed) {}
    uint32_t below(uint32_t n) {
        state_ = state_ * 1103515245u + 12345u;
        return ((state_ >> 8) & 0xFFFFFF) % n;
    }
    template <class T> const T &pick(const std::vector<T> &from) { return from[below(uint32_t(from.size()))]; }

private:
    uint32_t state_;
};

// A text of mostly prose with a code every `codeEvery` pieces on average (0: none).
std::string generatedText(uint32_t seed, size_t length, uint32_t codeEvery) {
    Random random(seed);
    std::string text;
    while (text.size() < length) {
        uint32_t roll = random.below(100);
        if (codeEvery && random.below(codeEvery) == 0) text += random.pick(codePieces());
        else if (roll < 60) text += random.pick(wordPieces());
        else text += random.pick(gapPieces());
        if (random.below(3) != 0) text += ' ';
    }
    return text;
}

const std::vector<std::string> &corpus() {
    static const std::vector<std::string> kTexts = [] {
        std::vector<std::string> texts = {
            "",
            "Hola. Adios.",
            "Hola. adios",
            "Hola: Adios. Hola: 5. Hola. 5 y Hola.5 fin",
            "El Sr. P\xE9rez vive en la p\xE1g. 5.\r\nOtra l\xEDnea.\n\nP\xE1rrafo nuevo: 3 cosas; 4 m\xE1s.",
            "\x1BR5casa\x1B\\Pau=200\\ blanca. \x1BN42Fin.",
            "Texto \x1B/+ literal \x1B/~ y\ttab \x1B/+ normal.",
            "\x1B\\Spell=on\\ab c\x1B\\Spell=off\\ d. \x1BSF3Voz. \x1B" "B5 \x1B" "T12",
            "\xBFQu\xE9? \xA1S\xED! \"Dijo hola.\" Y se fue.\x1B" "E M\xE1s\x1B" "C. y menos",
            "\x1BM3uno\ndos.\n\ntres\x1BM2 cuatro. Cinco",
            "\x1B/Alterno. Texto\n\nmas. Y \x1B/ normal. Fin",
            "Fin.",
            "Fin. \x1B",
            "a  b   c    d\xA0\xA0 e \n f\n\n\n g",
            "vive en EE. UU. All\xED trabaja, en el 50 a. C. Su padre; L\xF3pez, S. A. El director etc. Y m\xE1s",
            "\x1B\\Pron=addr\\uno dos \x1B\\Spell=on\\tres\x1B\\Spell=off\\ cuatro\x1B\\Pron=std\\ cinco.",
            // Line ends before what begins no item (Roman capitals, brackets, digits that are
            // no list number) and before what does, and control bytes inside lines.
            "uno\nIV dos\n(tres)\n[x] y\n2024 fin\n12 de mayo\n1. item\n3) otro\n4.\xBA d\xEDa\n1234. x\t\x01\x7F\tfin.",
        };
        // A Roman capital after ";" and a blank, at the end of a read, with the text buffer
        // full to its first 256 bytes: the space that stands for the blank reallocates it, and
        // that must come after the read that decides whether "X" is a Roman numeral.
        std::string roman;
        while (roman.size() < 253) roman += "uno ";
        roman.resize(253);
        texts.push_back(roman + "5; X veces. Son las 5: XIV y V.");
        for (uint32_t i = 0; i < 12; ++i) texts.push_back(generatedText(1000 + i, 300 + 97 * i, 0));
        for (uint32_t i = 0; i < 18; ++i) texts.push_back(generatedText(2000 + i, 300 + 61 * i, 1 + i % 6));
        // Long paragraphs: the scanner's text buffer fills and the chunker cuts inside blocks.
        texts.push_back(generatedText(3000, 24000, 0));
        std::string paragraph;
        while (paragraph.size() < 4000) paragraph += "palabra otra m\xE1s, y una coma ";
        texts.push_back(paragraph);
        return texts;
    }();
    return kTexts;
}

// How the text comes in.
enum class Input { Whole, SmallReads, PausedPieces, EveryByteAfterAPause };

struct Run {
    std::string messages;
    std::string calls;
};

Run runOnce(const std::string &text, const char *mode, Input input, bool lookup, bool fast) {
    setFastPathsEnabled(fast);
    FakeHost host;
    if (lookup) {
        host.lookupAnswer("casa", "CASA");
        host.lookupAnswer("Linux", "L\xEDnux");
        host.lookupAnswer("sr.", "se\xF1or");
        host.lookupAnswer("p\xE1g", "p\xE1gina");
        host.lookupAnswer("nota", "anotaci\xF3n larga");
        host.lookupAnswer("hola", "\x10/hola\x10/");
        host.lookupAnswer("adios", "\x11/+adi\xF3s\x11/+");
        host.lookupAnswer("ni\xF1o", "\x11/~ni\xF1o\x11/~");
        host.lookupAnswer("el", "");
        host.lookupAnswer("palabra", std::string(600, 'p'));
        host.lookupAnswer("\x1B\\Prn=palabra\\", "\x10/x\x10/");
        host.lookupCode("que", 7);
    } else {
        host.removeLookup();
    }
    host.logCalls(true);
    int32_t handle = host.open();
    std::vector<const char *> command = {"set", "readmode", mode};
    stdCommand(handle, int32_t(command.size()), command.data(), 0, nullptr);
    switch (input) {
    case Input::Whole: host.feed(text); break;
    case Input::SmallReads:
        host.feed(text);
        host.setReadLimit(7);
        break;
    case Input::PausedPieces: {
        Random random(uint32_t(text.size()));
        for (size_t at = 0; at < text.size();) {
            size_t piece = 1 + random.below(40);
            host.feed(text.substr(at, piece));
            host.pauseInput();
            at += piece;
        }
        break;
    }
    case Input::EveryByteAfterAPause:
        host.feed(text);
        host.setReadLimit(1);
        host.setPauseAfterEveryRead(true);
        break;
    }
    Run run;
    run.messages = renderMessages(collectMessages(host, handle, 1000000, true));
    stdClose(handle);
    run.calls = host.callLog();
    EXPECT_TRUE(host.faults().empty());
    setFastPathsEnabled(true);
    return run;
}

// The first difference of two logs, with a little context, for a readable failure.
std::string firstDifference(const std::string &a, const std::string &b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    size_t from = at > 200 ? at - 200 : 0;
    return "fast paths on:\n..." + a.substr(from, 400) + "\n\nfast paths off:\n..." + b.substr(from, 400);
}

void expectSameRuns(const std::string &text, const char *mode, Input input, bool lookup) {
    Run fast = runOnce(text, mode, input, lookup, true);
    Run general = runOnce(text, mode, input, lookup, false);
    if (fast.messages != general.messages) ADD_FAILURE() << "messages differ\n" << firstDifference(fast.messages, general.messages);
    if (fast.calls != general.calls) ADD_FAILURE() << "host calls differ\n" << firstDifference(fast.calls, general.calls);
}

// Every byte value in each place where the fast paths decide by its class: inside and
// after a word, after a word's mark, after a blank, and after a mark and a blank.
TEST(FastPaths, EveryByteValueIsClassedAsTheRulesClassItInEveryPlace) {
    std::string text;
    for (int b = 0; b < 256; ++b) {
        if (b == 0x1B) continue;   // ESC opens codes, which the corpus covers
        std::string c(1, char(b));
        text += "ab" + c + "cd " + "ab" + c + " x ab." + c + " x ab.x" + c + " " + c + "x y. " + c + "x z: " + c +
                "x. w " + c + "\n" + c + " v.\n" + c + "y\r" + c + " ";
    }
    for (const char *mode : {"sentence", "terminator"}) {
        SCOPED_TRACE(mode);
        expectSameRuns(text, mode, Input::Whole, true);
        expectSameRuns(text, mode, Input::SmallReads, false);
    }
}

TEST(FastPaths, ChangeNoOutputByteAndNoHostCall) {
    const std::vector<std::string> &texts = corpus();
    for (size_t i = 0; i < texts.size(); ++i) {
        for (const char *mode : {"sentence", "word", "spell", "terminator"}) {
            SCOPED_TRACE("text " + std::to_string(i) + " in " + mode + ": " + escapeBytes(texts[i].substr(0, 120)));
            expectSameRuns(texts[i], mode, Input::Whole, true);
            if (texts[i].size() > 20000) continue;
            expectSameRuns(texts[i], mode, i % 2 ? Input::Whole : Input::SmallReads, false);
            expectSameRuns(texts[i], mode, Input::PausedPieces, i % 2 == 0);
            if (texts[i].size() < 400) expectSameRuns(texts[i], mode, Input::EveryByteAfterAPause, true);
        }
    }
}

}  // namespace
