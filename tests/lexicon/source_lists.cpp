// SPDX-License-Identifier: MIT
#include "lexicon/source_lists.h"

#include <cstdio>
#include <cstdlib>

#include "lexicon/builder/windows1252.h"

namespace {

// Reads the two tab-separated lexicon lists into records holding the line number, the text as
// written and its Windows-1252 bytes. A list is loaded whole, cut into lines with trailing blanks
// trimmed, then filtered and split at the first tab. Failures show up as empty values: an
// unreadable file gives no records, and text that does not convert gives an empty string.
std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
        // Empty lines are kept, because the readers take index + 1 as the line number.
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string toWindows1252(const std::string &utf8) {
    std::string out;
    long bad = 0;
    return utf8ToWindows1252(utf8, out, bad) ? out : std::string();
}

int characterByte(const std::string &field) {
    if (field.size() > 2 && field.compare(0, 2, "U+") == 0)
        return windows1252Byte(uint32_t(std::strtoul(field.c_str() + 2, nullptr, 16)));
    const std::string bytes = toWindows1252(field);
    // The cast keeps bytes from 0x80 up positive where char is signed, so they cannot be confused
    // with -1, the result for a field that is not exactly one byte.
    return bytes.size() == 1 ? uint8_t(bytes[0]) : -1;
}

}  // namespace

std::string readWholeFile(const std::string &path) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "";
    std::string text;
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
    std::fclose(file);
    return text;
}

std::vector<SourceKey> readAbbreviationSource() {
    std::vector<SourceKey> keys;
    const std::vector<std::string> lines = linesOf(readWholeFile(VELMORA_LEXICON_DATA "/abbreviations.txt"));
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].empty() && lines[i][0] != '#') {
            const size_t tab = lines[i].find('\t');
            // Without a tab the count is npos, and the whole line becomes the key.
            const std::string key = lines[i].substr(0, tab);
            const std::string flags = tab == std::string::npos ? "" : lines[i].substr(tab + 1);
            keys.push_back({int(i + 1), key, toWindows1252(key), flags});
        }
    return keys;
}

std::vector<SourceName> readCharacterNameSource() {
    std::vector<SourceName> names;
    const std::vector<std::string> lines = linesOf(readWholeFile(VELMORA_LEXICON_DATA "/character_names.txt"));
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t tab = lines[i].find('\t');
        if (tab == std::string::npos || tab == 0) continue;   // blank or comment
        // '#' is itself a character with a name: "#" directly followed by a tab is an entry, while
        // "# note" with a tab further on is a comment.
        if (lines[i][0] == '#' && tab != 1) continue;
        const std::string character = lines[i].substr(0, tab);
        names.push_back({int(i + 1), character, uint8_t(characterByte(character)),
                         toWindows1252(lines[i].substr(tab + 1))});
    }
    return names;
}
