// SPDX-License-Identifier: MIT
// The control-code table (common/control_codes.h) against the scanner's own rules: every
// pair of bytes after an ESC, and every tag of the table with every first byte of its
// argument, is read by both, and both must find the same code, as long, with the same
// marker and value. A code changed in scanner/scanner.l and not in the table (or the other
// way round) fails here, so hosts that read the codes from the table cannot fall behind.
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/control_codes.h"
#include "scanner_harness.h"

namespace {

struct Found {
    int32_t type = 0;   // 0: no marker of an escape sequence at input 1
    uint32_t inLength = 0;
    int32_t value = 0;
};

bool isSequenceMarker(int32_t type) { return type != kMarkerBlockStart && type != kMarkerWordRun; }

// The marker that the scanner makes for the sequence whose ESC is input byte 1.
Found scannedAt1(ScannerHarness &harness, const std::string &text) {
    harness.restart(true);
    BytesSource source(text);
    harness.useSource(&source);
    Found found;
    for (const ScannedBlock &block : harness.scanToEnd())
        for (const ScannedMarker &m : block.markers)
            if (m.inStart == 1 && isSequenceMarker(m.type) && found.type == 0) found = {m.type, m.inLength, m.value};
    return found;
}

// The same from the table: `after` is what follows the ESC.
Found tableCode(const std::string &after) {
    size_t length = 0;
    const EscapeCode *code = escapeCodeAt(after.data(), after.size(), length);
    if (!code || code->marker == 0) return {};
    size_t lead = std::string(code->lead).size();
    return {code->marker, uint32_t(1 + length),
            markerValueOf(code->value, code->fixed, after.data() + lead, length - lead)};
}

std::string describe(const Found &f) {
    return f.type ? std::string(markerTypeName(f.type)) + " +" + std::to_string(f.inLength) + " =" +
                        std::to_string(f.value)
                  : "no marker";
}

// The lead bytes of the table's codes, in both cases: after these every second byte is
// tried; after any other byte a few stand for the rest.
bool startsACode(unsigned char byte) {
    for (const EscapeCode &code : kEscapeCodes) {
        unsigned char lead = static_cast<unsigned char>(code.lead[0]);
        if (byte == lead || (lead >= 'A' && lead <= 'Z' && byte == lead + ('a' - 'A'))) return true;
    }
    return false;
}

TEST(EscapeCodeTable, ReadsEveryTwoBytesAfterAnEscAsTheScannerDoes) {
    ScannerHarness harness;
    const std::string fewSeconds = "07AFaf+~_$ \r\n\x80\xFF";
    for (int first = 0; first < 256; ++first) {
        if (first == '\\') continue;   // a tag: its own test below
        for (int second = 0; second < 256; ++second) {
            if (!startsACode(uint8_t(first)) && fewSeconds.find(char(second)) == std::string::npos) continue;
            // Digits after the pair finish a code that needs them (SF2, R57) and a name; a
            // blank leaves the pair alone, with its value below any limit (R0, W5).
            for (const char *tail : {"75 z", " z"}) {
                std::string after = std::string(1, char(first)) + char(second) + tail;
                Found scanned = scannedAt1(harness, "a\x1B" + after);
                Found table = tableCode(after);
                EXPECT_TRUE(scanned.type == table.type && scanned.inLength == table.inLength &&
                            scanned.value == table.value)
                    << "ESC " << escapeBytes(after) << ": the scanner gives " << describe(scanned) << ", the table "
                    << describe(table);
            }
        }
    }
}

// Arguments to try for each argument kind, besides every first byte.
std::vector<std::string> sampleArguments(const TagForm &form) {
    std::vector<std::string> samples;
    switch (form.argument) {
    case CodeArgument::kNone: samples.push_back(""); break;
    case CodeArgument::kDigits:
        for (const char *digits : {"0", "5", "9", "12", "150", "10000001", "99999999999"}) samples.push_back(digits);
        break;
    case CodeArgument::kOneOf:
        for (const char *c = form.choices; *c; ++c) samples.push_back(std::string(1, *c));
        break;
    case CodeArgument::kOneOfThenDigits:
        for (const char *c = form.choices; *c; ++c)
            for (const char *digits : {"0", "3", "12"}) samples.push_back(*c + std::string(digits));
        break;
    case CodeArgument::kIdentifier: samples.push_back("voz1"); break;
    case CodeArgument::kKeyword:
        for (size_t k = 0; form.keywords[k]; ++k) {
            std::string upper = form.keywords[k];
            for (char &c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
            samples.push_back(form.keywords[k]);
            samples.push_back(upper);
        }
        break;
    }
    return samples;
}

// Spell and Pron make a marker only when they change the state, which starts at the first
// keyword. A name ends the block where it ends, so its marker stops short of the tag's
// closing backslash.
Found tableTag(const TagForm &form, const std::string &argument, size_t bodyLength) {
    int32_t value = markerValueOf(form.value, 0, argument.data(), argument.size(), form.keywords);
    bool changesNothing = (form.marker == kMarkerSpell || form.marker == kMarkerPronunciation) && value == 0;
    if (changesNothing) return {};
    return {form.marker, uint32_t(bodyLength + (form.marker == kMarkerName ? 2 : 3)), value};
}

bool sameName(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// What the table reads after "name=": of the forms with that name the longest argument,
// and of two as long the first.
Found tableTagNamed(const char *name, const std::string &argument, size_t bodyLength) {
    const TagForm *best = nullptr;
    size_t longest = 0;
    for (const TagForm &form : kTagForms) {
        if (!sameName(form.name, name) || form.argument == CodeArgument::kNone) continue;
        size_t length =
            codeArgumentLength(argument.data(), argument.size(), 0, form.argument, form.choices, form.keywords);
        if (length > longest) best = &form, longest = length;
    }
    return best ? tableTag(*best, argument.substr(0, longest), bodyLength) : Found{};
}

TEST(TagTable, ReadsEveryTagOfTheTableAsTheScannerDoes) {
    ScannerHarness harness;
    for (const TagForm &form : kTagForms) {
        std::string name = form.name;
        std::string lower = name;
        for (char &c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string &spelled : {name, lower}) {
            for (const std::string &argument : sampleArguments(form)) {
                std::string body = form.argument == CodeArgument::kNone ? spelled : spelled + "=" + argument;
                Found scanned = scannedAt1(harness, "a\x1B\\" + body + "\\b");
                Found table = tableTag(form, argument, body.size());
                EXPECT_TRUE(scanned.type == table.type && scanned.inLength == table.inLength &&
                            scanned.value == table.value)
                    << "tag " << escapeBytes(body) << ": the scanner gives " << describe(scanned) << ", the table "
                    << describe(table);
            }
        }
    }
}

// Blanks and line ends are tag spacing, and a backslash or an ESC end the tag: the table
// leaves those to the scanner's spacing rules, tested with the tags' values.
bool isSpacingOrEnd(unsigned char byte) {
    return byte == ' ' || byte == '\n' || byte == '\r' || byte == 0xA0 || byte == '\\' || byte == 0x1B;
}

TEST(TagTable, TakesAnArgumentOnlyWhereTheScannerDoes) {
    ScannerHarness harness;
    for (const TagForm &form : kTagForms) {
        if (form.argument == CodeArgument::kNone || form.argument == CodeArgument::kKeyword) continue;
        for (int byte = 1; byte < 256; ++byte) {
            if (isSpacingOrEnd(uint8_t(byte))) continue;
            std::string argument = std::string(1, char(byte)) + "7";
            std::string body = std::string(form.name) + "=" + argument;
            Found table = tableTagNamed(form.name, argument, body.size());
            Found scanned = scannedAt1(harness, "a\x1B\\" + body + "\\b");
            EXPECT_TRUE(scanned.type == table.type && scanned.inLength == table.inLength &&
                        scanned.value == table.value)
                << "tag " << escapeBytes(body) << ": the scanner gives " << describe(scanned) << ", the table "
                << describe(table);
        }
    }
}

class TagEnd : public testing::TestWithParam<std::string> {};

// Where the table's reader ends a tag (after ESC backslash) is where the scanner ends the
// tag's marker: at its backslash, or before the line end or ESC of an unclosed tag. (At the
// end of the input the rest of an unclosed tag is the tag's too, but the scanner's marker
// then covers only its name and value.)
TEST_P(TagEnd, IsWhereTheScannerEndsIt) {
    ScannerHarness harness;
    const std::string &body = GetParam();
    Found scanned = scannedAt1(harness, "a\x1B\\" + body);
    EXPECT_EQ(scanned.type, kMarkerRate);
    EXPECT_EQ(scanned.inLength, 2 + tagLength(body.data(), body.size()));
}

INSTANTIATE_TEST_SUITE_P(Bodies, TagEnd, testing::Values(
    "Rate=7\\b", "Rate=7 dos\\b", "Rate=7 dos.\nTres\\ b", "Rate=7 dos\r\nTres\\ b", "Rate=7 dos\rTres\\ b",
    "Rate=7 dos\x1BR3tres\\ b", "Rate=7", "\n\nRate=7\\b", "\r\nRate=7 x\\b", " Rate \xA0= \n7 z\\b",
    "\n \nRate=7\\b", "\n\n\n\nRate=7\x1B\\b", "Rate=7 \\\\b", "rate=12\\", "Rate=5Pit=3\\b"));

}  // namespace
