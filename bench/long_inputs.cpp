// SPDX-License-Identifier: MIT
// velmora_long_inputs: very long and hostile texts through the exported API, each at two
// sizes, so that the ratio of the times shows whether the cost stays linear:
//
//   word        one word of 50 MB without a blank
//   verbatim    a verbatim region (ESC /+ ... ESC /+) of 50 MB
//   paragraph   10 MB of words without a sentence end
//   escapes     100,000 escape codes in a row
//   tag         an unfinished ESC \Prn= tag: 10 MB on one line without its closing backslash
//   blanks      a sentence end and 10 MB of blanks in one run
//   spell       spell mode over 1 MB of prose
//   pauses      1 MB read one byte at a time, "no text for now" before every byte
//   bytewise    one word of 100 KB read one byte at a time
//   wordpause   the same word with "no text for now" before every byte
//
//   velmora_long_inputs [--quick] [--deadline SECONDS] [--only NAME]
//
// Every run happens in a child process of its own, so that a crash is reported rather than
// fatal and the peak resident set is that run's. The texts are generated while they are
// read; none is held in memory, so the resident set is the module's (plus the corpus the
// prose cases repeat). A run that passes its deadline is stopped by its input (which then
// answers "end of text") and reported as such.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_host.h"
#include "corpus.h"
#include "machine.h"

namespace {

struct Case {
    const char *name;
    const char *what;
    // Builds the text for a size; `size` counts the case's own unit (bytes or codes).
    GeneratedText (*make)(const std::string &corpus, uint64_t size);
    uint64_t small, large;
    const char *unit;
    bool pauses = false;
    size_t readSize = 8192;
};

// What a child reports back through its pipe.
struct Outcome {
    double seconds;
    uint64_t inputBytes, textBytes, outputBytes, chunks, tags, pauses, failures;
    uint64_t peakHostBytes, blocksLeft, tagsLeft, faults;
    uint64_t startRss, peakRss;
    int32_t lastResult;
    int32_t stoppedAtDeadline;
};

uint64_t statusField(const char *field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0) return std::strtoull(line.c_str() + n + 1, nullptr, 10) * 1024;
    return 0;
}

// The corpus as prose with no sentence end at all: terminator marks gone, and no blank
// lines (which would also end a block).
std::string withoutSentenceEnds(const std::string &corpus) {
    std::string out;
    for (char c : corpus) {
        if (c == '.' || c == '!' || c == '?' || c == ':' || c == ';') continue;
        if (c == '\n' && !out.empty() && out.back() == '\n') continue;
        out += c;
    }
    return out;
}

GeneratedText oneWord(const std::string &, uint64_t size) { return longWord(size); }

GeneratedText verbatimRegion(const std::string &corpus, uint64_t size) {
    GeneratedText t;
    t.prefix = "Antes de la regi\xF3n. \x1B/+";
    t.unit = corpus.substr(0, 1 << 16);
    t.bodyBytes = size;
    t.suffix = "\x1B/+ Despu\xE9s de la regi\xF3n.\n";
    return t;
}

GeneratedText longParagraph(const std::string &corpus, uint64_t size) {
    GeneratedText t;
    t.unit = withoutSentenceEnds(corpus.substr(0, 1 << 17));
    t.bodyBytes = size;
    t.suffix = ".\n";
    return t;
}

// The same paragraph read out character by character (ESC M0: spell read mode), so that
// each of its blocks of up to 64 KB is cut into one chunk per character.
GeneratedText spellReadParagraph(const std::string &corpus, uint64_t size) {
    GeneratedText t = longParagraph(corpus, size);
    t.prefix = "\x1BM0";
    return t;
}

// Ten codes, none of which ends a block, repeated: `size` counts codes.
GeneratedText escapeRun(const std::string &, uint64_t size) {
    GeneratedText t;
    t.prefix = "Inicio ";
    const char *codes[] = {"\x1BR5", "\x1B\\Pau=200\\", "\x1BN42", "\x1B\\Rate=150\\", "\x1BV80",
                           "\x1B\\Mrk=7\\", "\x1BP3", "\x1B\\Vol=90\\", "\x1BS2", "\x1B\\Pit=110\\"};
    for (const char *code : codes) t.unit += code;
    t.bodyBytes = size / 10 * t.unit.size();
    t.suffix = " fin.\n";
    return t;
}

// The same codes right after a full stop, where their markers wait for the decision
// whether the sentence ends.
GeneratedText escapeRunAfterMark(const std::string &corpus, uint64_t size) {
    GeneratedText t = escapeRun(corpus, size);
    t.prefix = "Inicio.";
    return t;
}

// An unfinished pronunciation tag: ESC \Prn= and then no backslash. The longest possible
// match of the tag rule runs to the end of the text, and the tag's rest is one token too.
GeneratedText openTag(const std::string &corpus, uint64_t size) {
    GeneratedText t;
    t.prefix = "Inicio \x1B\\Prn=";
    // A tag ends at its line's end or at an ESC: the whole body is one line of the tag.
    for (char c : corpus.substr(0, 1 << 16))
        if (c != '\\' && c != '\n' && c != '\x1B') t.unit += c;
    t.bodyBytes = size;
    t.suffix = " fin.\n";
    return t;
}

// A sentence end followed by one run of blanks (matched as one token after the mark).
GeneratedText blankRun(const std::string &, uint64_t size) {
    GeneratedText t;
    t.prefix = "Fin.";
    t.unit = "    \xA0   ";
    t.bodyBytes = size;
    t.suffix = "Otra frase.\n";
    return t;
}

GeneratedText spellProse(const std::string &corpus, uint64_t size) {
    GeneratedText t;
    t.prefix = "\x1B\\Spell=on\\";
    t.unit = corpus;
    t.bodyBytes = size;
    return t;
}

GeneratedText plainProse(const std::string &corpus, uint64_t size) {
    GeneratedText t;
    t.unit = corpus;
    t.bodyBytes = size;
    return t;
}

Outcome runChild(const Case &c, const std::string &corpus, uint64_t size, double deadlineSeconds) {
    Outcome o{};
    o.startRss = statusField("VmRSS:");
    GeneratedText text = c.make(corpus, size);
    BenchHost host;
    host.setReadSize(c.readSize);
    if (c.pauses) host.setPauseBeforeReads(true);
    host.setDeadline(std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(int64_t(deadlineSeconds * 1000)));
    RunStats stats = runText(host, text);
    o.seconds = stats.seconds;
    o.inputBytes = stats.inputBytes;
    o.textBytes = text.size();
    o.outputBytes = stats.outputBytes;
    o.chunks = stats.chunks;
    o.tags = stats.tags;
    o.pauses = stats.pauses;
    o.failures = stats.failures;
    o.peakHostBytes = stats.peakHostBytes;
    o.blocksLeft = stats.blocksLeftAfterClose;
    o.tagsLeft = host.memory().liveTags;
    o.faults = stats.faults;
    o.lastResult = stats.lastResult;
    o.stoppedAtDeadline = stats.stoppedAtDeadline;
    o.peakRss = statusField("VmHWM:");
    return o;
}

// Runs one size in a child; false with `crash` set when the child did not report.
bool runIsolated(const Case &c, const std::string &corpus, uint64_t size, double deadline, Outcome &out,
                 std::string &crash) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Outcome o = runChild(c, corpus, size, deadline);
        ssize_t written = write(fds[1], &o, sizeof o);
        _exit(written == ssize_t(sizeof o) ? 0 : 3);
    }
    close(fds[1]);
    ssize_t got = read(fds[0], &out, sizeof out);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got == ssize_t(sizeof out)) return true;
    char buffer[128];
    if (WIFSIGNALED(status)) std::snprintf(buffer, sizeof buffer, "killed by signal %d (%s)", WTERMSIG(status), strsignal(WTERMSIG(status)));
    else std::snprintf(buffer, sizeof buffer, "exited with status %d without a report", WEXITSTATUS(status));
    crash = buffer;
    return false;
}

std::string mib(uint64_t bytes) {
    char buffer[32];
    if (bytes < 1024 * 1024) std::snprintf(buffer, sizeof buffer, "%.1f KiB", double(bytes) / 1024);
    else std::snprintf(buffer, sizeof buffer, "%.1f MiB", double(bytes) / (1024.0 * 1024.0));
    return buffer;
}

std::string sizeText(uint64_t size, const char *unit) {
    char buffer[32];
    if (std::strcmp(unit, "codes") == 0) std::snprintf(buffer, sizeof buffer, "%llu codes", (unsigned long long)size);
    else std::snprintf(buffer, sizeof buffer, "%g MB", double(size) / 1e6);
    return buffer;
}

void printOutcome(const Case &c, uint64_t size, const Outcome &o) {
    bool ended = o.lastResult == VM_END_OF_TEXT && !o.stoppedAtDeadline && o.inputBytes == o.textBytes;
    std::printf("  %-10s %-12s %8.3f s %7.2f MB/s  host peak %-9s  RSS %s -> peak %-9s  %llu chunks, %llu bytes out, %llu tags",
                c.name, sizeText(size, c.unit).c_str(), o.seconds, double(o.inputBytes) / 1e6 / (o.seconds > 0 ? o.seconds : 1),
                mib(o.peakHostBytes).c_str(), mib(o.startRss).c_str(), mib(o.peakRss).c_str(),
                (unsigned long long)o.chunks, (unsigned long long)o.outputBytes, (unsigned long long)o.tags);
    if (c.pauses) std::printf(", %llu pauses", (unsigned long long)o.pauses);
    if (!ended)
        std::printf("\n  %-10s ! %s after %llu of %llu bytes (last result %d)", "",
                    o.stoppedAtDeadline ? "STOPPED AT THE DEADLINE" : "ENDED EARLY", (unsigned long long)o.inputBytes,
                    (unsigned long long)o.textBytes, o.lastResult);
    if (o.failures) std::printf("\n  %-10s ! %llu results -3 on the way", "", (unsigned long long)o.failures);
    if (o.blocksLeft || o.tagsLeft || o.faults)
        std::printf("\n  %-10s ! LEAK OR MISUSE: %llu blocks left after stdClose, %llu tags, %llu bad releases", "",
                    (unsigned long long)o.blocksLeft, (unsigned long long)o.tagsLeft, (unsigned long long)o.faults);
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
    bool quick = false;
    double deadline = 120;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quick") quick = true;
        else if (a == "--deadline" && i + 1 < argc) deadline = std::atof(argv[++i]);
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else {
            std::fprintf(stderr, "usage: velmora_long_inputs [--quick] [--deadline SECONDS] [--only NAME]\n");
            return 2;
        }
    }
    std::printf("Velmora long and hostile inputs\nmachine: %s\n", machineLine(describeMachine()).c_str());
    Corpus corpus = assembleCorpus();
    if (corpus.text.empty()) {
        std::fprintf(stderr, "no Spanish manual pages under %s (install manpages-es)\n", kManualPageRoot);
        return 1;
    }
    std::printf("prose: the manual-page corpus, %.2f MB, repeated; deadline %.0f s per run%s\n", double(corpus.text.size()) / 1e6,
                deadline, quick ? "; --quick: every size divided by 10" : "");
    std::printf("host: malloc-backed, reads of 8 KiB (pauses and bytewise: 1 byte), word look-up on; peak RSS is the child's VmHWM\n\n");

    const uint64_t MB = 1000000;
    std::vector<Case> cases = {
        {"word", "one word of 50 MB without a blank", oneWord, 5 * MB, 50 * MB, "bytes"},
        {"verbatim", "a verbatim region (ESC /+ ... ESC /+) of 50 MB", verbatimRegion, 5 * MB, 50 * MB, "bytes"},
        {"paragraph", "10 MB of words without a sentence end", longParagraph, 1 * MB, 10 * MB, "bytes"},
        {"readspell", "1 MB of words without a sentence end in spell read mode (ESC M0)", spellReadParagraph,
         MB / 10, 1 * MB, "bytes"},
        {"escapes", "100,000 escape codes in a row", escapeRun, 10000, 100000, "codes"},
        {"markescapes", "100,000 escape codes right after a full stop", escapeRunAfterMark, 10000, 100000, "codes"},
        {"tag", "an unfinished ESC \\Prn= tag: 10 MB on one line without its backslash", openTag, 1 * MB, 10 * MB, "bytes"},
        {"blanks", "a sentence end and 10 MB of blanks in one run", blankRun, 1 * MB, 10 * MB, "bytes"},
        {"spell", "spell mode over 1 MB of prose", spellProse, MB / 10, 1 * MB, "bytes"},
        {"pauses", "1 MB, \"no text for now\" before every byte", plainProse, MB / 10, 1 * MB, "bytes", true, 1},
        {"bytewise", "one word of 100 KB read one byte at a time", oneWord, 10000, 100000, "bytes", false, 1},
        {"wordpause", "one word of 100 KB, \"no text for now\" before every byte", oneWord, 10000, 100000, "bytes", true, 1},
    };
    int problems = 0;
    for (const Case &c : cases) {
        if (!only.empty() && only != c.name) continue;
        uint64_t small = quick ? c.small / 10 : c.small, large = quick ? c.large / 10 : c.large;
        std::printf("%s: %s\n", c.name, c.what);
        Outcome outcomes[2];
        bool ok[2];
        uint64_t sizes[2] = {small, large};
        for (int k = 0; k < 2; ++k) {
            std::string crash;
            ok[k] = runIsolated(c, corpus.text, sizes[k], deadline, outcomes[k], crash);
            if (ok[k]) printOutcome(c, sizes[k], outcomes[k]);
            else std::printf("  %-10s %-14s ! CRASH: %s\n", c.name, sizeText(sizes[k], c.unit).c_str(), crash.c_str());
            if (!ok[k] || outcomes[k].stoppedAtDeadline || outcomes[k].blocksLeft || outcomes[k].faults) problems++;
        }
        if (ok[0] && ok[1] && outcomes[0].seconds > 0) {
            double sizeRatio = double(large) / double(small);
            // Per byte read, so that a run stopped at its deadline still shows its growth.
            double perByte0 = outcomes[0].seconds / double(outcomes[0].inputBytes ? outcomes[0].inputBytes : 1);
            double perByte1 = outcomes[1].seconds / double(outcomes[1].inputBytes ? outcomes[1].inputBytes : 1);
            std::printf("  time ratio %.2f for a size ratio of %.0f (time per input byte %.2fx)\n\n",
                        outcomes[1].seconds / outcomes[0].seconds, sizeRatio, perByte1 / perByte0);
        } else {
            std::printf("\n");
        }
    }
    std::printf("%s\n", problems ? "some runs crashed, leaked, misused memory or passed their deadline (marked !)"
                                 : "every run finished, with nothing left after stdClose");
    return 0;
}
