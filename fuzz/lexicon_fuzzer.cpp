// SPDX-License-Identifier: MIT
// Fuzz target for the two lexicon look-ups, findAbbreviation and findCharacterName, with
// arbitrary keys and positions.
//
// Input: which (even: abbreviation, odd: character name), first (2 bytes, little-endian,
// signed), last (2 bytes), then the text area. A key of a length the look-up takes (1 to 8
// bytes, 1 to 3 for names) is moved inside the text so it can be read; any other pair of
// positions is passed as it is, and then the look-up must not touch the text at all (the
// text area is an exact-size heap block, so ASan sees every stray read or write).
//
// Checked: the result is 0 or 1 and equals the work area's last result; first and last
// come back as they went in (for a name hit, last becomes max(last, first + m - 1)); an
// abbreviation look-up never writes the text; a name miss leaves it as it was; a name hit
// writes a name of 1 to 42 bytes without NUL or space from first on and nothing before
// first or after the name and key. Against the source lists in lexicon/data: every key of
// the abbreviation list is found as written, and every character of the name list is
// found under its decimal code with the very name the list gives.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fuzz_host.h"
#include "lexicon/lexicon.h"

#ifndef VELMORA_SOURCE_DIR
#define VELMORA_SOURCE_DIR "."
#endif

namespace {

constexpr uint16_t kHighControls[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

int windows1252Of(uint32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return int(code);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == code) return 0x80 + i;
    return -1;
}

// UTF-8 (as the lists are written) to Windows-1252, with U+XXXX standing for one character.
std::string toWindows1252(const std::string &utf8) {
    if (utf8.size() >= 6 && utf8.compare(0, 2, "U+") == 0) {
        int c = windows1252Of(uint32_t(std::stoul(utf8.substr(2), nullptr, 16)));
        return c < 0 ? std::string() : std::string(1, char(c));
    }
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        auto b = uint8_t(utf8[i]);
        uint32_t code = b;
        size_t n = 1;
        if (b >= 0xF0) code = b & 0x07, n = 4;
        else if (b >= 0xE0) code = b & 0x0F, n = 3;
        else if (b >= 0xC0) code = b & 0x1F, n = 2;
        for (size_t k = 1; k < n && i + k < utf8.size(); ++k) code = code << 6 | (uint8_t(utf8[i + k]) & 0x3F);
        i += n;
        int c = windows1252Of(code);
        if (c < 0) return std::string();
        out += char(c);
    }
    return out;
}

struct Lists {
    std::vector<std::string> abbreviations;
    std::map<int, std::string> names;   // decimal code -> name
};

Lists readLists() {
    Lists lists;
    std::ifstream abbreviations(VELMORA_SOURCE_DIR "/lexicon/data/abbreviations.txt");
    std::string line;
    while (std::getline(abbreviations, line)) {
        size_t end = line.find_first_of(" \t\r");
        std::string key = line.substr(0, end);
        if (key.empty() || key[0] == '#') continue;
        key = toWindows1252(key);
        if (key.size() >= 2 && key.size() <= 8) lists.abbreviations.push_back(key);
    }
    std::ifstream names(VELMORA_SOURCE_DIR "/lexicon/data/character_names.txt");
    while (std::getline(names, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t tab = line.find('\t');
        if (line.empty() || tab == std::string::npos || (line[0] == '#' && tab != 1)) continue;
        std::string character = toWindows1252(line.substr(0, tab));
        std::string name = toWindows1252(line.substr(tab + 1));
        if (character.size() == 1 && !name.empty()) lists.names[uint8_t(character[0])] = name;
    }
    return lists;
}

const Lists &lists() {
    static const Lists kLists = readLists();
    return kLists;
}

void checkAbbreviation(std::vector<char> &text, int16_t first, int16_t last) {
    LexiconWorkArea work{};
    work.text = text.empty() ? nullptr : text.data();
    std::vector<char> before = text;
    int16_t f = first, l = last;
    int result = findAbbreviation(work, f, l);
    FUZZ_CHECK(result == 0 || result == 1, "findAbbreviation returned %d", result);
    FUZZ_CHECK(work.lastResult == result, "last result %u after a result %d", work.lastResult, result);
    FUZZ_CHECK(f == first && l == last, "positions %d..%d came back as %d..%d", first, last, f, l);
    FUZZ_CHECK(before == text, "findAbbreviation wrote into the text");
}

void checkName(std::vector<char> &text, int16_t first, int16_t last, bool keyInside) {
    LexiconWorkArea work{};
    work.text = text.empty() ? nullptr : text.data();
    std::vector<char> before = text;
    int16_t f = first, l = last;
    int result = findCharacterName(work, f, l);
    FUZZ_CHECK(result == 0 || result == 1, "findCharacterName returned %d", result);
    FUZZ_CHECK(work.lastResult == result, "last result %u after a result %d", work.lastResult, result);
    FUZZ_CHECK(f == first, "first %d came back as %d", first, f);
    if (result == 0) {
        FUZZ_CHECK(l == last, "last %d came back as %d after a miss", last, l);
        FUZZ_CHECK(before == text, "a miss changed the text");
        return;
    }
    FUZZ_CHECK(keyInside, "a hit for positions %d..%d, a key length the lexicon does not have", first, last);
    int m = int(work.expansionEnd) - first + 2;
    FUZZ_CHECK(m >= 1 && m <= kLexiconNameMax, "a name of %d bytes (expansion end %u, first %d)", m, work.expansionEnd,
               first);
    FUZZ_CHECK(l == (last > first + m - 1 ? last : first + m - 1), "last is %d for a name of %d bytes at %d..%d", l, m,
               first, last);
    for (int i = 0; i < first - 1; ++i) FUZZ_CHECK(text[size_t(i)] == before[size_t(i)], "byte %d before the key changed", i);
    for (int i = first - 1; i < first - 1 + m; ++i)
        FUZZ_CHECK(text[size_t(i)] != 0 && text[size_t(i)] != ' ', "name byte %d is 0x%02X", i, uint8_t(text[size_t(i)]));
    for (size_t i = size_t(l); i < text.size(); ++i) FUZZ_CHECK(text[i] == before[i], "byte %zu after the name changed", i);
}

// The lists' own entries, once: each must be found, names with their very bytes.
void checkLists() {
    static bool done = false;
    if (done) return;
    done = true;
    for (const std::string &key : lists().abbreviations) {
        std::vector<char> text(key.begin(), key.end());
        LexiconWorkArea work{};
        work.text = text.data();
        int16_t first = 1, last = int16_t(text.size());
        FUZZ_CHECK(findAbbreviation(work, first, last) == 1, "the listed abbreviation \"%s\" is not found", key.c_str());
    }
    for (const auto &entry : lists().names) {
        std::string key = std::to_string(entry.first);
        std::vector<char> text(key.begin(), key.end());
        text.resize(key.size() + kLexiconNameMax, '#');
        LexiconWorkArea work{};
        work.text = text.data();
        int16_t first = 1, last = int16_t(key.size());
        FUZZ_CHECK(findCharacterName(work, first, last) == 1, "the listed character %d has no name", entry.first);
        std::string name(text.data(), entry.second.size());
        FUZZ_CHECK(name == entry.second, "character %d is named \"%s\", the list says \"%s\"", entry.first, name.c_str(),
                   entry.second.c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    checkLists();
    if (size < 5) return 0;
    bool names = data[0] & 1;
    auto first = int16_t(uint16_t(data[1] | data[2] << 8));
    auto last = int16_t(uint16_t(data[3] | data[4] << 8));
    std::vector<char> text(data + 5, data + size);
    int n = int(last) - int(first) + 1;
    bool takes = n >= 1 && n <= (names ? 3 : 8);
    bool keyInside = false;
    if (takes) {
        if (text.size() < size_t(n)) return 0;
        // Move the key inside the text, keeping its length.
        int room = int(text.size()) - n + 1;
        int start = 1 + ((int(first) % room) + room) % room;
        first = int16_t(start);
        last = int16_t(start + n - 1);
        keyInside = true;
        // A name is written from first on and may run past the key: give it the room the
        // spell pass gives it.
        if (names) text.resize(size_t(first - 1 + kLexiconNameMax) > text.size() ? size_t(first - 1 + kLexiconNameMax)
                                                                                  : text.size(),
                               '#');
    }
    text.shrink_to_fit();
    if (names) checkName(text, first, last, keyInside);
    else checkAbbreviation(text, first, last);
    return 0;
}
