// SPDX-License-Identifier: MIT
// velmora_sentence_score: how well the module finds Spanish sentence ends, beside ICU's
// sentence BreakIterator for "es" on the same texts.
//
//   velmora_sentence_score [--verbose] [--min-f1 N] <cases.jsonl>
//   velmora_sentence_score --ends <text file>
//
// Each line of the cases file is a JSON object {"id", "text", "sentences"}: a text in
// UTF-8 and the sentences a Spanish reader finds in it, in order, each exactly as it
// stands in the text. A sentence end is the position after the last character of a
// sentence; the end of the text is not counted, since every splitter finds it. The module
// reads each text through its exported API in the sentence read mode, and its sentences
// are cut from the input spans of the chunks' summary tags; ICU's are its boundaries,
// moved back over the blanks before them. Printed: precision, recall and F1 over all
// sentence ends, and the share of texts split exactly right; with --verbose every miss
// and false end of both. With --min-f1 the exit status is 1 when the module's F1 (in
// percent) is below N. Exit status 2: bad usage or a bad cases file.
//
// --ends reads a Windows-1252 text (the manual-page corpus that velmora_bench
// --save-corpus writes, for one) and prints every sentence end after a terminator mark or
// at a line end that the module finds in it, one per line: its byte offset and the text
// around it. The same text through two builds gives two lists whose diff is the sentence
// ends that changed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lexicon/builder/windows1252.h"
#include "velmora.h"

#ifdef VELMORA_EVAL_ICU
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uversion.h>
#endif

namespace {

struct Case {
    std::string id;
    std::string text;                   // Windows-1252
    std::string utf8;                   // as in the file
    std::vector<std::string> sentences; // Windows-1252
};

[[noreturn]] void fail(const std::string &where, const std::string &why) {
    std::fprintf(stderr, "velmora_sentence_score: %s: %s\n", where.c_str(), why.c_str());
    std::exit(2);
}

// ---- The cases file: one flat JSON object per line ------------------------------------

class JsonLine {
public:
    JsonLine(const std::string &text, std::string where) : text_(text), where_(std::move(where)) {}

    Case parse() {
        Case c;
        expect('{');
        for (bool first = true; !peek('}'); first = false) {
            if (!first) expect(',');
            const std::string key = string();
            expect(':');
            if (key == "sentences") {
                expect('[');
                for (bool firstItem = true; !peek(']'); firstItem = false) {
                    if (!firstItem) expect(',');
                    c.sentences.push_back(string());
                }
                expect(']');
            } else if (key == "id") {
                c.id = string();
            } else if (key == "text") {
                c.utf8 = string();
            } else {
                fail(where_, "unknown key \"" + key + "\"");
            }
        }
        expect('}');
        return c;
    }

private:
    void blanks() {
        while (at_ < text_.size() && std::strchr(" \t\r", text_[at_])) ++at_;
    }
    bool peek(char c) {
        blanks();
        return at_ < text_.size() && text_[at_] == c;
    }
    void expect(char c) {
        if (!peek(c)) fail(where_, std::string("expected '") + c + "'");
        ++at_;
    }
    static void appendUtf8(std::string &out, unsigned long code) {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    std::string string() {
        expect('"');
        std::string out;
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) break;
            char e = text_[at_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '"': case '\\': case '/': out += e; break;
            case 'u':
                if (at_ + 4 > text_.size()) fail(where_, "short \\u escape");
                appendUtf8(out, std::strtoul(text_.substr(at_, 4).c_str(), nullptr, 16));
                at_ += 4;
                break;
            default: fail(where_, std::string("unknown escape \\") + e);
            }
        }
        expect('"');
        return out;
    }

    const std::string &text_;
    std::string where_;
    size_t at_ = 0;
};

std::string toWindows1252(const std::string &utf8, const std::string &where) {
    std::string out;
    long bad = 0;
    if (!utf8ToWindows1252(utf8, out, bad)) fail(where, "a character that Windows-1252 cannot hold");
    return out;
}

// A whole file, or a stop with its name.
std::string readFile(const char *path) {
    std::FILE *file = std::fopen(path, "rb");
    if (!file) fail(path, "cannot open");
    std::string all;
    char chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) all.append(chunk, got);
    std::fclose(file);
    return all;
}

std::vector<Case> readCases(const char *path) {
    std::string all = readFile(path);
    std::vector<Case> cases;
    size_t start = 0;
    for (int number = 1; start < all.size(); ++number) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(start, end - start);
        start = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const std::string where = std::string(path) + ":" + std::to_string(number);
        Case c = JsonLine(line, where).parse();
        c.text = toWindows1252(c.utf8, where);
        for (std::string &sentence : c.sentences) sentence = toWindows1252(sentence, where);
        if (c.id.empty() || c.sentences.empty()) fail(where, "a case needs an id and its sentences");
        cases.push_back(std::move(c));
    }
    return cases;
}

// ---- Sentence ends --------------------------------------------------------------------

using Ends = std::set<size_t>;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\xA0'; }

// Where the text ends once its trailing blanks are left out.
size_t trimmedEnd(const std::string &text, size_t end) {
    while (end > 0 && isBlank(text[end - 1])) --end;
    return end;
}

// The sentence ends inside the text: each sentence is found after the one before it.
Ends goldEnds(const Case &c) {
    Ends ends;
    size_t at = 0;
    for (const std::string &sentence : c.sentences) {
        const size_t found = c.text.find(sentence, at);
        if (found == std::string::npos) fail(c.id, "a sentence that is not in its text, in order: " + sentence);
        at = found + sentence.size();
        ends.insert(at);
    }
    ends.erase(trimmedEnd(c.text, c.text.size()));
    return ends;
}

// Ends of the spans [from, to) given, moved back over blanks; empty spans and the end of
// the text are left out.
Ends endsOfSpans(const std::string &text, const std::vector<std::pair<size_t, size_t>> &spans) {
    Ends ends;
    for (const auto &span : spans) {
        const size_t end = trimmedEnd(text, span.second);
        if (end > span.first) ends.insert(end);
    }
    ends.erase(trimmedEnd(text, text.size()));
    return ends;
}

// ---- The module, through its exported API -----------------------------------------------

struct Host {
    const std::string *text = nullptr;
    size_t at = 0;
};

int32_t VM_CALLBACK readText(uintptr_t user, char *buffer, int32_t *count) {
    Host &host = *reinterpret_cast<Host *>(user);
    const size_t left = host.text->size() - host.at;
    if (left == 0) {
        *count = 0;
        return VM_INPUT_END;
    }
    const size_t n = left < size_t(*count) ? left : size_t(*count);
    std::memcpy(buffer, host.text->data() + host.at, n);
    host.at += n;
    *count = int32_t(n);
    return 0;
}

void *VM_CALLBACK allocate(uintptr_t, uint32_t size, int32_t) { return std::malloc(size ? size : 1); }
void *VM_CALLBACK reallocate(uintptr_t, void *block, uint32_t size) { return std::realloc(block, size ? size : 1); }
void VM_CALLBACK release(uintptr_t, void *block) { std::free(block); }
TagNode *VM_CALLBACK allocateTag(uintptr_t) { return static_cast<TagNode *>(std::calloc(1, sizeof(TagNode))); }
void VM_CALLBACK secondTag(uintptr_t) {}

Ends moduleEnds(const std::string &text) {
    Host host{&text, 0};
    void *callbacks[VM_RESOURCE_SLOTS] = {};
    uintptr_t userData[VM_RESOURCE_SLOTS] = {};
    callbacks[VM_SLOT_INPUT] = reinterpret_cast<void *>(&readText);
    callbacks[VM_SLOT_ALLOCATE] = reinterpret_cast<void *>(&allocate);
    callbacks[VM_SLOT_REALLOCATE] = reinterpret_cast<void *>(&reallocate);
    callbacks[VM_SLOT_RELEASE] = reinterpret_cast<void *>(&release);
    callbacks[VM_SLOT_ALLOCATE_TAG] = reinterpret_cast<void *>(&allocateTag);
    callbacks[VM_SLOT_SECOND_TAG] = reinterpret_cast<void *>(&secondTag);
    for (uintptr_t &word : userData) word = reinterpret_cast<uintptr_t>(&host);
    int32_t buffers = 0;
    const int32_t handle = stdOpen(&buffers, callbacks, userData, VM_RESOURCE_SLOTS, 0, 0);
    if (handle <= 0) fail("stdOpen", "no instance");
    const char *sentenceMode[] = {"set", "readmode", "sentence"};
    stdCommand(handle, 3, sentenceMode, 0, nullptr);

    std::vector<std::pair<size_t, size_t>> spans;
    for (;;) {
        MessageBlock block{};
        block.slots = 2;
        TagNode *tags = nullptr;
        const int32_t result = stdGetMessage(handle, &block, &tags);
        if (result == VM_OK && tags && tags->type == VM_TAG_SUMMARY && tags->inStart >= 0 && tags->inLength >= 0)
            spans.emplace_back(size_t(tags->inStart), size_t(tags->inStart) + size_t(tags->inLength));
        while (tags) {
            TagNode *next = tags->next;
            std::free(tags);
            tags = next;
        }
        for (MessageSlot &slot : block.slot) std::free(slot.buffer);
        if (result != VM_OK && result != VM_NO_TEXT_YET) break;
    }
    stdClose(handle);
    for (auto &span : spans)
        if (span.second > text.size()) fail("stdGetMessage", "a summary span past the end of the text");
    return endsOfSpans(text, spans);
}

// ---- ICU ----------------------------------------------------------------------------------

#ifdef VELMORA_EVAL_ICU
// Every Windows-1252 character is one UTF-16 unit, so ICU's offsets are the byte offsets.
Ends icuEnds(const Case &c) {
    UErrorCode status = U_ZERO_ERROR;
    static icu::BreakIterator *breaker = icu::BreakIterator::createSentenceInstance(icu::Locale("es"), status);
    if (U_FAILURE(status) || !breaker) fail("ICU", "no sentence BreakIterator for \"es\"");
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(c.utf8);
    if (size_t(text.length()) != c.text.size()) fail(c.id, "a character outside the Basic Multilingual Plane");
    breaker->setText(text);
    std::vector<std::pair<size_t, size_t>> spans;
    int32_t from = breaker->first();
    for (int32_t to = breaker->next(); to != icu::BreakIterator::DONE; from = to, to = breaker->next())
        spans.emplace_back(size_t(from), size_t(to));
    return endsOfSpans(c.text, spans);
}
#endif

// ---- Scores -------------------------------------------------------------------------------

struct Score {
    long found = 0, missed = 0, falseEnds = 0;
    int cases = 0, exact = 0;
    void add(const Ends &gold, const Ends &got) {
        long hits = 0;
        for (size_t end : got) hits += gold.count(end);
        found += hits;
        falseEnds += long(got.size()) - hits;
        missed += long(gold.size()) - hits;
        ++cases;
        exact += gold == got;
    }
    double precision() const { return found + falseEnds ? 100.0 * found / double(found + falseEnds) : 100.0; }
    double recall() const { return found + missed ? 100.0 * found / double(found + missed) : 100.0; }
    double f1() const {
        const double p = precision(), r = recall();
        return p + r > 0 ? 2 * p * r / (p + r) : 0;
    }
    double exactRate() const { return cases ? 100.0 * exact / cases : 0; }
};

// A sentence end shown in its context, with "|" where it is; line ends as "\n".
std::string context(const std::string &text, size_t at) {
    const size_t from = at > 40 ? at - 40 : 0;
    std::string shown = windows1252ToUtf8(text.substr(from, at - from)) + "|" +
                        windows1252ToUtf8(text.substr(at, 40));
    std::string out;
    for (char ch : shown) out += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    return out;
}

void printDifferences(const char *who, const Case &c, const Ends &gold, const Ends &got) {
    for (size_t end : gold)
        if (!got.count(end)) std::printf("  %-8s miss       %-40s %s\n", who, c.id.c_str(), context(c.text, end).c_str());
    for (size_t end : got)
        if (!gold.count(end)) std::printf("  %-8s false end  %-40s %s\n", who, c.id.c_str(), context(c.text, end).c_str());
}

void printRow(const char *name, const Score &score) {
    std::printf("%-22s %9.1f %7.1f %6.1f %6.1f\n", name, score.precision(), score.recall(), score.f1(),
                score.exactRate());
}

int usage() {
    std::fprintf(stderr, "usage: velmora_sentence_score [--verbose] [--min-f1 N] <cases.jsonl>\n"
                         "       velmora_sentence_score --ends <text file>\n");
    return 2;
}

// A chunk that ends after a terminator mark, or after closing quotes and brackets that
// follow one, or at a line end (a list item, a heading). Other chunk ends are the cuts of
// sentences too long for one chunk, which move with every sentence end before them in the
// same paragraph.
bool endsAfterMark(const std::string &text, size_t end) {
    if (end < text.size() && (text[end] == '\n' || text[end] == '\r')) return true;
    while (end > 0 && std::strchr("\"')\x94\xBB]", text[end - 1])) --end;
    return end > 0 && std::strchr("!.:;?\x85", text[end - 1]) != nullptr;
}

int printEnds(const char *path) {
    std::string text = readFile(path);
    for (size_t end : moduleEnds(text))
        if (endsAfterMark(text, end)) std::printf("%zu\t%s\n", end, context(text, end).c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    bool verbose = false;
    double minF1 = -1;
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ends") == 0 && i + 1 < argc && argc == 3) return printEnds(argv[i + 1]);
        if (std::strcmp(argv[i], "--verbose") == 0) verbose = true;
        else if (std::strcmp(argv[i], "--min-f1") == 0 && i + 1 < argc) minF1 = std::atof(argv[++i]);
        else if (!path && argv[i][0] != '-') path = argv[i];
        else return usage();
    }
    if (!path) return usage();
    const std::vector<Case> cases = readCases(path);

    Score module;
    [[maybe_unused]] Score icu;
    std::map<std::string, std::pair<Score, Score>> byKind;   // the id up to its '/'
    long ends = 0;
    if (verbose) std::printf("Misses and false ends (| marks the place):\n");
    for (const Case &c : cases) {
        const Ends gold = goldEnds(c);
        ends += long(gold.size());
        const Ends mine = moduleEnds(c.text);
        module.add(gold, mine);
        auto &kind = byKind[c.id.substr(0, c.id.find('/'))];
        kind.first.add(gold, mine);
        if (verbose) printDifferences("velmora", c, gold, mine);
#ifdef VELMORA_EVAL_ICU
        const Ends theirs = icuEnds(c);
        icu.add(gold, theirs);
        kind.second.add(gold, theirs);
        if (verbose) printDifferences("ICU", c, gold, theirs);
#endif
    }

    std::printf("%s: %zu texts, %ld sentence ends inside them\n\n", path, cases.size(), ends);
    std::printf("%-22s %9s %7s %6s %6s\n", "", "precision", "recall", "F1", "exact");
    printRow("velmora", module);
#ifdef VELMORA_EVAL_ICU
    const std::string icuName = std::string("ICU ") + U_ICU_VERSION + " \"es\"";
    printRow(icuName.c_str(), icu);
#endif
    std::printf("\nF1 by kind of text:\n");
    for (const auto &[kind, scores] : byKind) {
#ifdef VELMORA_EVAL_ICU
        std::printf("  %-14s %3d texts   velmora %5.1f   ICU %5.1f\n", kind.c_str(), scores.first.cases,
                    scores.first.f1(), scores.second.f1());
#else
        std::printf("  %-14s %3d texts   velmora %5.1f\n", kind.c_str(), scores.first.cases, scores.first.f1());
#endif
    }
    if (minF1 >= 0 && module.f1() < minF1) {
        std::printf("\nF1 %.1f is below %.1f\n", module.f1(), minF1);
        return 1;
    }
    return 0;
}
