// SPDX-License-Identifier: MIT
// velmora_translit_table <output.cpp>: writes the table behind windows1252Transliteration()
// from ICU, so that velmora-cli gives every character that Windows-1252 lacks the form ICU
// gives it, also in the Windows build, which has no ICU of its own. Each code point is
// tried in three steps, the first whose result Windows-1252 can hold wins:
//   1. its compatibility form (NFKC: ligatures, full-width and super/subscript letters);
//   2. ICU's "NFKD; [:Nonspacing Mark:] Remove; NFC" (accents off);
//   3. the same followed by ICU's Latin-ASCII (quotes, dashes, stroked letters, signs).
// A nonspacing mark none of them maps gets an empty form (it is left out: nothing is lost
// that the letter before it does not keep); any other code point none of them maps is left
// out of the table, and velmora-cli writes a blank for it.
// The same file holds what canonical composition (NFC) needs: each code point's canonical
// combining class, its full canonical decomposition, and the pairs that compose.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include "code_pages.h"

namespace {

// The text in Windows-1252, or false when a character of it has no byte there. An empty
// result counts as none: a character is not dropped silently.
bool windows1252(const icu::UnicodeString &text, std::string &out) {
    out.clear();
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        int byte = windows1252Byte(static_cast<unsigned long>(text.char32At(i)));
        if (byte < 0 || byte == 0) return false;
        out += char(byte);
    }
    return !out.empty();
}

icu::Transliterator *transliterator(const char *id) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Transliterator *made = icu::Transliterator::createInstance(id, UTRANS_FORWARD, status);
    if (U_FAILURE(status) || made == nullptr) {
        std::fprintf(stderr, "velmora_translit_table: ICU has no transform %s: %s\n", id, u_errorName(status));
        std::exit(1);
    }
    return made;
}

// Canonical combining classes, full canonical decompositions and the composing pairs, each
// sorted by code point for a binary search.
void writeCanonicalTables(FILE *out) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "velmora_translit_table: no NFC: %s\n", u_errorName(status));
        std::exit(1);
    }
    std::fprintf(out, "struct CombiningClass {\n    uint32_t codePoint;\n    uint8_t value;\n};\n\n"
                      "const CombiningClass kCombiningClasses[] = {\n");
    for (UChar32 c = 0; c <= 0x10FFFF; ++c)
        if (uint8_t value = u_getCombiningClass(c)) std::fprintf(out, "    {0x%04X, %u},\n", unsigned(c), unsigned(value));
    std::fprintf(out, "};\n\nstruct Decomposition {\n    uint32_t codePoint;\n    uint32_t parts[4];\n};\n\n"
                      "const Decomposition kDecompositions[] = {\n");
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 0xAC00 && c <= 0xD7A3)) continue;   // Hangul is algorithmic
        icu::UnicodeString one(c), parts;
        status = U_ZERO_ERROR;
        parts = nfd->normalize(one, status);
        if (U_FAILURE(status) || parts == one) continue;
        std::vector<UChar32> points;
        for (int32_t i = 0; i < parts.length(); i = parts.moveIndex32(i, 1)) points.push_back(parts.char32At(i));
        if (points.size() > 4) {
            std::fprintf(stderr, "velmora_translit_table: U+%04X decomposes into %zu parts\n", unsigned(c), points.size());
            std::exit(1);
        }
        std::fprintf(out, "    {0x%04X, {", unsigned(c));
        for (size_t i = 0; i < 4; ++i) std::fprintf(out, "%s0x%04X", i ? ", " : "", unsigned(i < points.size() ? points[i] : 0));
        std::fprintf(out, "}},\n");
    }
    std::fprintf(out, "};\n\nstruct Composition {\n    uint32_t first;\n    uint32_t second;\n    uint32_t composite;\n};\n\n"
                      "const Composition kCompositions[] = {\n");
    struct Pair {
        UChar32 first, second, composite;
    };
    std::vector<Pair> pairs;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 0xAC00 && c <= 0xD7A3)) continue;
        icu::UnicodeString raw;
        if (!nfc->getRawDecomposition(c, raw) || raw.countChar32() != 2) continue;
        UChar32 first = raw.char32At(0), second = raw.char32At(raw.moveIndex32(0, 1));
        if (nfc->composePair(first, second) == c) pairs.push_back({first, second, c});
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    for (const Pair &pair : pairs)
        std::fprintf(out, "    {0x%04X, 0x%04X, 0x%04X},\n", unsigned(pair.first), unsigned(pair.second),
                     unsigned(pair.composite));
    std::fprintf(out, "};\n\n");
}

const char kCanonicalLookups[] = R"(
int canonicalCombiningClass(unsigned long codePoint) {
    if (codePoint < 0x300) return 0;
    size_t low = 0, high = sizeof kCombiningClasses / sizeof kCombiningClasses[0];
    while (low < high) {
        size_t middle = (low + high) / 2;
        if (kCombiningClasses[middle].codePoint < codePoint) low = middle + 1;
        else high = middle;
    }
    return low < sizeof kCombiningClasses / sizeof kCombiningClasses[0] && kCombiningClasses[low].codePoint == codePoint
               ? kCombiningClasses[low].value
               : 0;
}

size_t canonicalDecomposition(unsigned long codePoint, unsigned long parts[4]) {
    if (codePoint < 0xC0) return 0;
    size_t low = 0, high = sizeof kDecompositions / sizeof kDecompositions[0];
    while (low < high) {
        size_t middle = (low + high) / 2;
        if (kDecompositions[middle].codePoint < codePoint) low = middle + 1;
        else high = middle;
    }
    if (low == sizeof kDecompositions / sizeof kDecompositions[0] || kDecompositions[low].codePoint != codePoint)
        return 0;
    size_t count = 0;
    while (count < 4 && kDecompositions[low].parts[count] != 0) {
        parts[count] = kDecompositions[low].parts[count];
        count++;
    }
    return count;
}

unsigned long canonicalComposite(unsigned long first, unsigned long second) {
    size_t low = 0, high = sizeof kCompositions / sizeof kCompositions[0];
    while (low < high) {
        size_t middle = (low + high) / 2;
        const Composition &at = kCompositions[middle];
        if (at.first < first || (at.first == first && at.second < second)) low = middle + 1;
        else high = middle;
    }
    return low < sizeof kCompositions / sizeof kCompositions[0] && kCompositions[low].first == first &&
                   kCompositions[low].second == second
               ? kCompositions[low].composite
               : 0;
}
)";

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora_translit_table <output.cpp>\n");
        return 2;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "velmora_translit_table: no NFKC: %s\n", u_errorName(status));
        return 1;
    }
    icu::Transliterator *accentsOff = transliterator("NFKD; [:Nonspacing Mark:] Remove; NFC");
    icu::Transliterator *toAscii = transliterator("NFKD; [:Nonspacing Mark:] Remove; NFC; Latin-ASCII");

    struct Entry {
        UChar32 codePoint;
        std::string form;
    };
    std::vector<Entry> entries;
    size_t textBytes = 0;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (windows1252Byte(static_cast<unsigned long>(c)) >= 0 || !u_isdefined(c) || (c >= 0xD800 && c <= 0xDFFF)) continue;
        icu::UnicodeString one(c), step;
        std::string form;
        status = U_ZERO_ERROR;
        step = nfkc->normalize(one, status);
        bool found = U_SUCCESS(status) && windows1252(step, form);
        if (!found) {
            step = one;
            accentsOff->transliterate(step);
            found = windows1252(step, form);
        }
        if (!found) {
            step = one;
            toAscii->transliterate(step);
            found = windows1252(step, form);
        }
        if (!found && u_charType(c) == U_NON_SPACING_MARK) form.clear(), found = true;
        if (!found) continue;
        entries.push_back({c, form});
        textBytes += form.size() + 1;
    }
    delete accentsOff;
    delete toAscii;

    FILE *out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// GENERATED by velmora_translit_table from ICU %s. DO NOT EDIT.\n"
                 "// Rebuild: velmora_translit_table <this file>   (the build does this)\n"
                 "// Summary: %zu code points with a Windows-1252 form, %zu bytes of forms.\n"
                 "#include <cstddef>\n#include <cstdint>\n\n#include \"cli_text.h\"\n\nnamespace {\n\n"
                 "struct Transliteration {\n    uint32_t codePoint;\n    const char *form;\n};\n\n"
                 "const Transliteration kTransliterations[] = {\n",
                 U_ICU_VERSION, entries.size(), textBytes);
    for (const Entry &entry : entries) {
        std::fprintf(out, "    {0x%04X, \"", unsigned(entry.codePoint));
        // Octal escapes of three digits: a following digit can never extend them.
        for (char byte : entry.form) {
            unsigned char b = static_cast<unsigned char>(byte);
            if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') std::fputc(b, out);
            else std::fprintf(out, "\\%03o", b);
        }
        std::fprintf(out, "\"},\n");
    }
    std::fprintf(out, "};\n\n");
    writeCanonicalTables(out);
    std::fprintf(out,
                 "}  // namespace\n\n"
                 "const char *windows1252Transliteration(unsigned long codePoint) {\n"
                 "    size_t low = 0, high = sizeof kTransliterations / sizeof kTransliterations[0];\n"
                 "    while (low < high) {\n"
                 "        size_t middle = (low + high) / 2;\n"
                 "        if (kTransliterations[middle].codePoint < codePoint) low = middle + 1;\n"
                 "        else high = middle;\n"
                 "    }\n"
                 "    return low < sizeof kTransliterations / sizeof kTransliterations[0] &&\n"
                 "                   kTransliterations[low].codePoint == codePoint\n"
                 "               ? kTransliterations[low].form\n"
                 "               : nullptr;\n"
                 "}\n");
    std::fprintf(out, "%s", kCanonicalLookups);
    return std::fclose(out) == 0 ? 0 : 1;
}
