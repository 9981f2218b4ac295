// SPDX-License-Identifier: MIT
// What the bridge knows of the module, held against the real library: how it converts each
// byte (the table comes from the module's own header), where each control code ends in the
// input (the bridge reads the codes with the module's table of its codes, common/), and which
// engine sequences a chunk holds (read with the module's own definitions of them).
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_support.h"
#include "chunk_text.h"
#include "common/control_codes.h"
#include "module_forms.h"
#include "support/fake_host.h"

namespace {

std::string chunkTexts(const std::string &text) {
    std::string out;
    for (const BridgeChunk &chunk : runModule(text)) out += chunk.text;
    return out;
}

// The scanner reads these as control characters and drops them before any conversion: the
// Windows-1252 of the module's time had 0x81, 0x8D to 0x90 and 0x9D, 0x9E unassigned (its
// control-character class in scanner/scanner.l). The bridge then finds no output for them.
bool droppedByScanner(int byte) {
    return byte == 0x7F || byte == 0x81 || (byte >= 0x8D && byte <= 0x90) || byte == 0x9D || byte == 0x9E;
}

TEST(ModuleKnowledge, EveryByteConvertsAsTheModuleConvertsIt) {
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        std::string character(1, char(byte));
        std::string outside = chunkTexts("xa" + character + "bx.");
        if (droppedByScanner(byte)) {
            EXPECT_NE(outside.find("xabx"), std::string::npos) << "byte 0x" << std::hex << byte << ": " << outside;
            continue;
        }
        EXPECT_NE(outside.find("xa" + moduleForm(uint8_t(byte), false) + "bx"), std::string::npos)
            << "byte 0x" << std::hex << byte << ": " << outside;
        std::string inside = chunkTexts("xa \x1B/+" + character + "\x1B/+ bx.");
        EXPECT_NE(inside.find("/+ " + moduleForm(uint8_t(byte), true) + " \x11/+"), std::string::npos)
            << "byte 0x" << std::hex << byte << " in a verbatim region: " << inside;
    }
}

struct CodeCase {
    const char *text;       // Windows-1252, ESC as \x1B
    const char *words;      // the chunks' text as the bridge decodes it, blanks collapsed
};

std::string collapsed(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Where the bridge finds each code in the input is where the module read it: every tag's
// input span is one of the bridge's codes, and no byte of the input is left over as text
// that the module did not write (a code read too short) or missing (read too long).
void expectCodesReadAsTheModuleReadsThem(const std::string &text, const std::string &expectedWords) {
    std::vector<InputCode> codes = findInputCodes(text);
    std::string words;
    for (const BridgeChunk &chunk : runModule(text)) {
        for (size_t i = 1; i < chunk.tags.size(); ++i) {   // the summary spans the chunk, not a code
            const BridgeTag &tag = chunk.tags[i];
            if (tag.inLength <= 0 || text[size_t(tag.inStart)] != '\x1B') continue;
            bool found = false;
            for (const InputCode &code : codes)
                found |= code.start == size_t(tag.inStart) && code.end == size_t(tag.inStart + tag.inLength);
            EXPECT_TRUE(found) << "tag " << tag.type << " at " << tag.inStart << "+" << tag.inLength;
        }
        if (chunkKind(chunk) != kKindText) continue;
        DecodedChunk decoded = decodeChunk(chunk, text);
        words += decoded.utf8 + " ";
        for (size_t p = 0; p < decoded.inputUsed.size(); ++p) {
            char c = text[size_t(chunk.tags[0].inStart) + p];
            EXPECT_TRUE(decoded.inputUsed[p] || c == ' ') << "input byte " << chunk.tags[0].inStart + p << " '" << c << "'";
        }
    }
    EXPECT_EQ(collapsed(words), expectedWords);
}

class ModuleCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(ModuleCodes, EndWhereTheModuleEndsThem) { expectCodesReadAsTheModuleReadsThem(GetParam().text, GetParam().words); }

// What may follow a code's lead bytes: arguments of every kind, in the limits and beyond
// them, and bytes that are none. The same for every code, so that the library, not the
// table, says which of them make a code.
const char *const kFollowers[] = {"", "0", "7", "12", "4294967296", "F2", "m2", "A", "a", "c", "F", "p",
                                  "N", "@", "v", "x", "_", "voz1"};

// The table's codes that leave the text around them as it is (the mode codes, flush,
// continue, quotes and names have cases of their own above), in either case, with each
// follower and a word: the bridge, reading with the table, finds each where the module did.
TEST(ModuleKnowledge, EveryCodeOfTheTableEndsWhereTheModuleEndsIt) {
    for (const EscapeCode &code : kEscapeCodes) {
        bool textAsItIs = code.marker != 0 && code.marker != kMarkerTextMode && code.marker != kMarkerReadMode &&
                          code.marker != kMarkerName && code.marker != kMarkerQuote;
        if (!textAsItIs) continue;
        std::string upper = code.lead, lower = code.lead;
        for (char &c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string &lead : {upper, lower}) {
            for (const char *follower : kFollowers) {
                std::string after = lead + follower + "dos tres.";
                size_t length = 0;
                escapeCodeAt(after.data(), after.size(), length);
                SCOPED_TRACE("ESC " + after);
                expectCodesReadAsTheModuleReadsThem("Uno \x1B" + after, collapsed("Uno " + after.substr(length)));
            }
        }
    }
}

// Every tag name of the table with each follower, and its keywords: known or not, a tag
// leaves no text, and the bridge finds it where the module did.
TEST(ModuleKnowledge, EveryTagOfTheTableEndsWhereTheModuleEndsIt) {
    for (const TagForm &form : kTagForms) {
        if (form.marker == kMarkerQuote) continue;   // a case of its own above
        std::vector<std::string> arguments(std::begin(kFollowers), std::end(kFollowers));
        for (size_t k = 0; form.keywords && form.keywords[k]; ++k) arguments.push_back(form.keywords[k]);
        for (const std::string &argument : arguments) {
            // Spell=on and Pron=addr would change how the words after them are read.
            bool changesReading = form.marker == kMarkerSpell || form.marker == kMarkerPronunciation;
            if (changesReading && argument != form.keywords[0] &&
                codeArgumentLength(argument.data(), argument.size(), 0, form.argument, "", form.keywords))
                continue;
            std::string body = form.argument == CodeArgument::kNone ? form.name : std::string(form.name) + "=" + argument;
            SCOPED_TRACE("ESC \\" + body);
            expectCodesReadAsTheModuleReadsThem("Uno \x1B\\" + body + "\\dos tres.", "Uno dos tres.");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, ModuleCodes, testing::Values(
    CodeCase{"Uno \x1BR7dos.", "Uno dos."}, CodeCase{"Uno \x1BR75 veces.", "Uno veces."},
    CodeCase{"Uno \x1BI3dos.", "Uno dos."}, CodeCase{"Uno \x1BV8dos.", "Uno dos."},
    CodeCase{"Uno \x1BS5dos.", "Uno dos."}, CodeCase{"Uno \x1BSF2dos.", "Uno dos."},
    CodeCase{"Uno \x1BSM1dos.", "Uno dos."}, CodeCase{"Uno \x1BW3dos.", "Uno dos."},
    CodeCase{"Uno \x1BH500dos.", "Uno dos."}, CodeCase{"Uno \x1BN42dos.", "Uno dos."},
    CodeCase{"Uno \x1BN4237 dos.", "Uno dos."}, CodeCase{"Uno \x1B" "B3dos.", "Uno dos."},
    CodeCase{"Uno \x1BT7dos.", "Uno dos."}, CodeCase{"Uno \x1BTcdos.", "Uno dos."},
    CodeCase{"Uno \x1BTgdos.", "Uno Tgdos."}, CodeCase{"Uno \x1BMdos.", "Uno Mdos."},
    CodeCase{"Uno \x1BM2dos.", "Uno dos."}, CodeCase{"Uno \x1Bxdos.", "Uno xdos."},
    CodeCase{"Uno \x1B\"dos\x1B\" tres.", "Uno dos tres."}, CodeCase{"Uno \x1B@Ndos.", "Uno dos."},
    CodeCase{"Uno \x1BP4dos.", "Uno dos."}, CodeCase{"Uno \x1B" "E dos.", "Uno dos."},
    CodeCase{"Uno. \x1B" "C Dos.", "Uno. Dos."}, CodeCase{"Uno \x1B/(x)\x1B/ dos.", "Uno (x) dos."},
    CodeCase{"Uno \x1B/+a\\b\x1B/+ dos.", "Uno a\\b dos."}, CodeCase{"Uno \x1B/~ab\x1B/~ dos.", "Uno ab dos."},
    CodeCase{"Uno \x1B" "AF dos.", "Uno dos."}, CodeCase{"Uno \x1B%voz1 dos.", "Uno dos."},
    CodeCase{"Uno \x1B" "F dos.", "Uno dos."}, CodeCase{"Uno \x1B\\Rate=7\\dos.", "Uno dos."},
    CodeCase{"Uno \x1B\\Pau=500\\5 dos.", "Uno 5 dos."}, CodeCase{"Uno \x1B\\Mrk=3\\dos.", "Uno dos."},
    CodeCase{"Uno \x1B\\Spk=F2\\dos.", "Uno dos."}, CodeCase{"Uno \x1B\\Chr=whisper\\dos.", "Uno dos."},
    CodeCase{"Uno \x1B\\Prn=casa\\dos.", "Uno dos."},
    CodeCase{"Uno \x1B\\Rate=7 dos.\nTres cuatro\\ cinco.", "Uno Tres cuatro\\ cinco."},
    CodeCase{"Uno \x1B\\Rate=7 dos\x1BR3tres\\ cinco.", "Uno tres\\ cinco."},
    CodeCase{"Uno \x1B\\Zap dos\x1BR3tres.", "Uno tres."}, CodeCase{"Uno \x1B\\\\dos.", "Uno dos."},
    CodeCase{"Uno \x1B\\\n\nRate=7\\dos.", "Uno dos."},
    CodeCase{"Uno \x1B\\Prn=ca\nsa\\ dos.", "Uno sa\\ dos."}));

struct SequenceCase {
    const char *text;
    EngineSequence kind;
    char argument;   // the part-of-speech letter or P digit, else 0
};

void PrintTo(const SequenceCase &c, std::ostream *out) { *out << escapeBytes(c.text); }

class ModuleSequences : public testing::TestWithParam<SequenceCase> {};

// The engine's sequences that the module writes for these codes are the ones the bridge
// sets apart from the text (it reads them with the module's own definitions).
TEST_P(ModuleSequences, AreSetApartFromTheText) {
    bool found = false;
    for (const BridgeChunk &chunk : runModule(GetParam().text)) {
        if (chunkKind(chunk) != kKindText) continue;
        for (const SequenceAt &sequence : decodeChunk(chunk, GetParam().text).sequences)
            found |= sequence.kind == GetParam().kind && sequence.argument == GetParam().argument;
    }
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Codes, ModuleSequences, testing::Values(
    SequenceCase{"Uno \x1B/(x)\x1B/ dos.", EngineSequence::Alternate, 0},
    SequenceCase{"Uno \x1B/+x\x1B/+ dos.", EngineSequence::Verbatim, 0},
    SequenceCase{"Uno \x1B/~x\x1B/~ dos.", EngineSequence::Verbatim2, 0},
    SequenceCase{"Uno \x1B\"dos\x1B\" tres.", EngineSequence::Quote, 0},
    SequenceCase{"Uno \x1B\\Spell=on\\dos\x1B\\Spell=off\\ tres.", EngineSequence::Spell, 0},
    SequenceCase{"Uno \x1B\\Pron=addr\\dos tres.", EngineSequence::Pronunciation, 0},
    SequenceCase{"Uno \x1B@Ndos.", EngineSequence::PartOfSpeech, 'N'},
    SequenceCase{"Uno \x1BP4dos.", EngineSequence::PValue, '4'}));

}  // namespace
