// SPDX-License-Identifier: MIT
// velmora_spoken_forms: turns lexicon/data/spoken_forms.txt into the table velmora-cli's
// reader compiles, and into the data an engine host answers its look-ups from.
//
//   velmora_spoken_forms <spoken_forms.txt> <abbreviations.txt> <out.cpp> <out-utf8.txt> <out-1252.txt>
//
// The source is UTF-8 and edited by people; the table and the data are checked here so
// that a bad edit fails the build: a line without its TAB, an unknown group or flag, a
// form Windows-1252 cannot write, a written form listed twice in a group, and an
// abbreviation of the lexicon that the list does not account for. Exit status: 0 when
// everything is written, 1 for a bad list, 2 for bad usage or a file it cannot read or
// write.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lexicon/builder/windows1252.h"

namespace {

const char *const kGroups[] = {"abbreviations", "symbols", "units", "currencies", "numbers"};

struct Entry {
    int line;
    std::string group;
    std::string written, spoken;   // UTF-8
    std::string flags;             // as listed, blank-separated
    bool several = false;
};

[[noreturn]] void failAt(const std::string &path, int line, const std::string &why) {
    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, why.c_str());
    std::exit(1);
}

[[noreturn]] void failFile(const std::string &path, const char *what) {
    std::fprintf(stderr, "velmora_spoken_forms: %s: %s\n", path.c_str(), what);
    std::exit(2);
}

std::vector<std::string> readLines(const std::string &path) {
    FILE *in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) failFile(path, "cannot read");
    std::string all;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) all.append(buffer, n);
    std::fclose(in);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> split(const std::string &text, char by) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(by, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

std::string windows1252(const std::string &path, int line, const std::string &utf8) {
    std::string out;
    long bad = 0;
    if (!utf8ToWindows1252(utf8, out, bad)) {
        char why[96];
        std::snprintf(why, sizeof why, bad < 0 ? "not UTF-8" : "U+%04lX has no Windows-1252 byte", bad);
        failAt(path, line, std::string("'") + utf8 + "': " + why);
    }
    return out;
}

// A C++ string literal of Windows-1252 bytes; bytes above 0x7E as octal escapes.
std::string literal(const std::string &bytes) {
    std::string out = "\"";
    for (char c : bytes) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte > 0x7E) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::vector<Entry> readSpokenForms(const std::string &path) {
    std::vector<std::string> lines = readLines(path);
    std::vector<Entry> entries;
    std::string group;
    std::map<std::string, std::set<std::string>> seen;
    for (size_t i = 0; i < lines.size(); ++i) {
        int number = int(i + 1);
        const std::string &text = lines[i];
        if (text.empty() || text[0] == '#') continue;
        if (text[0] == '@' && text.find('\t') == std::string::npos) {
            group = text.substr(1);
            bool known = false;
            for (const char *name : kGroups) known |= group == name;
            if (!known) failAt(path, number, "unknown group '" + group + "'");
            continue;
        }
        if (group.empty()) failAt(path, number, "an entry before the first group");
        std::vector<std::string> fields = split(text, '\t');
        if (fields.size() < 2 || fields.size() > 3 || fields[0].empty() || fields[1].empty())
            failAt(path, number, "expected: written form, TAB, spoken form, optionally TAB and flags");
        Entry entry{number, group, fields[0], fields[1], fields.size() == 3 ? fields[2] : ""};
        for (const std::string &flag : split(entry.flags, ' ')) {
            if (flag == "several") entry.several = true;
            else if (flag != "m" && flag != "f" && flag != "case" && flag != "agrees" && !flag.empty())
                failAt(path, number, "unknown flag '" + flag + "'");
        }
        windows1252(path, number, entry.written);
        windows1252(path, number, entry.spoken);
        if (!seen[group].insert(entry.written).second)
            failAt(path, number, "'" + entry.written + "' is listed twice in @" + group);
        entries.push_back(entry);
    }
    return entries;
}

// Every key of the abbreviation lexicon needs an entry of its own, a reading or "several".
// The lexicon's "end" and "roman" words may end their sentence, and so may their spoken
// forms: they get the flag "end", which keeps their point before a capital.
void checkLexiconCovered(const std::string &path, std::vector<Entry> &entries) {
    std::set<std::string> listed, ending;
    for (const Entry &entry : entries)
        if (entry.group == "abbreviations") listed.insert(entry.written);
    for (const std::string &line : readLines(path)) {
        if (line.empty() || line[0] == '#') continue;
        std::string key = line.substr(0, line.find('\t'));
        std::string flags = line.find('\t') == std::string::npos ? "" : " " + line.substr(line.find('\t') + 1) + " ";
        if (flags.find(" end ") != std::string::npos || flags.find(" roman ") != std::string::npos) ending.insert(key);
        if (listed.count(key) == 0) {
            std::fprintf(stderr, "%s: '%s' has no spoken form in @abbreviations (give one, or mark it several)\n",
                         path.c_str(), key.c_str());
            std::exit(1);
        }
    }
    for (Entry &entry : entries) {
        std::string joined;
        for (char c : entry.written)
            if (c != ' ') joined += c;
        if (entry.group == "abbreviations" && ending.count(joined)) entry.flags += entry.flags.empty() ? "end" : " end";
    }
}

void writeFile(const std::string &path, const std::string &bytes) {
    FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) failFile(path, "cannot write");
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !ok) failFile(path, "cannot write");
}

// The look-up data: the words a look-up can rewrite on its own, one reading each.
std::string lookupData(const std::vector<Entry> &entries, bool utf8) {
    std::string out = std::string("# Spoken forms for the module's word look-up: the written word, a TAB, what to say.\n") +
                      "# Written by the build from lexicon/data/spoken_forms.txt; " +
                      (utf8 ? "UTF-8" : "Windows-1252") + ". Format: docs/integration.md.\n";
    for (const Entry &entry : entries) {
        bool word = entry.written.find(' ') == std::string::npos;
        bool alone = entry.group == "abbreviations" || (entry.group == "symbols" && entry.spoken.find('|') == std::string::npos);
        if (entry.several || !word || !alone) continue;
        std::string line = entry.written + "\t" + entry.spoken + "\n";
        out += utf8 ? line : windows1252("", entry.line, line);
    }
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: velmora_spoken_forms <spoken_forms.txt> <abbreviations.txt> <out.cpp> <out-utf8.txt> "
                     "<out-1252.txt>\n");
        return 2;
    }
    std::vector<Entry> entries = readSpokenForms(argv[1]);
    checkLexiconCovered(argv[2], entries);

    std::map<std::string, int> perGroup;
    std::string table;
    for (const Entry &entry : entries) {
        perGroup[entry.group]++;
        table += "    {" + literal(entry.group) + ", " + literal(windows1252("", 0, entry.written)) + ", " +
                 literal(windows1252("", 0, entry.spoken)) + ", " + literal(entry.flags) + "},\n";
    }
    std::string summary;
    for (const char *group : kGroups) summary += " " + std::string(group) + " " + std::to_string(perGroup[group]);
    std::string cpp = "// GENERATED by velmora_spoken_forms from lexicon/data/spoken_forms.txt. DO NOT EDIT.\n"
                      "// Rebuild: velmora_spoken_forms <source> <abbreviations> <this file> <data> <data>   (the "
                      "build does this)\n"
                      "// Summary: " + std::to_string(entries.size()) + " entries;" + summary + ".\n"
                      "#include \"spoken_reader.h\"\n\n"
                      "const SpokenFormEntry kSpokenForms[] = {\n" + table + "};\n"
                      "const size_t kSpokenFormCount = " + std::to_string(entries.size()) + ";\n";
    writeFile(argv[3], cpp);
    writeFile(argv[4], lookupData(entries, true));
    writeFile(argv[5], lookupData(entries, false));
    return 0;
}
