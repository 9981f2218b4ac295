// SPDX-License-Identifier: MIT
// velmora_bench: throughput of the whole pipeline over a real Spanish corpus, against two
// limits measured in the same run on the same bytes (the scanner alone, and a plain copy
// loop) and against ICU's sentence BreakIterator for "es". Throughput is taken over the
// whole corpus; linearity compares the time for its first megabyte with the time for
// those same bytes repeated 16 times, so that only the module's own growth shows.
//
//   velmora_bench [--small MB] [--large MB] [--reps N] [--quick] [--save-corpus FILE] [--corpus FILE]
//   velmora_bench --profile CASE [--reps N] [--corpus FILE]
//
// --profile runs one case over the whole corpus N times (default 3) and prints only its
// throughput and the bytes it read, for a profiler: sentence, word, spell, dense, scanner,
// scanner-bare (the scanner with a host without look-up), pipeline-bare, null-sentence,
// null-word, null-spell (the pipeline with the null host: a look-up that misses at once
// and free-list memory), icu (ICU's sentence iteration alone), or one of the paused words
// with the null host, which answers "no text for now" before every read: null-pausedword
// and null-pausedword4 (one word of 1 and 4 MB in reads of 8 KiB), null-bytepauses (one
// word of 100 KB in reads of 1 byte) and null-bytewise (the same without the pauses).
// bench/instructions.sh counts the instructions of those cases under callgrind.
// --corpus reads a corpus that --save-corpus wrote instead of assembling it again.
//
// The corpus is assembled at run time from the Spanish manual pages (manpages-es):
// decompressed, roff markup stripped roughly, converted to Windows-1252 and concatenated.
// MB means 10^6 bytes of input; each figure is the best of --reps runs (default 3).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench_host.h"
#include "corpus.h"
#include "machine.h"
#include "scanner/text_scanner.h"

#ifdef VELMORA_BENCH_ICU
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double smallMb = 1;
    double largeMb = 16;
    int reps = 3;
    std::string saveCorpus;
    std::string corpusFile;
    std::string profile;   // one case, over and over, for a profiler; empty: the whole table
};

struct Measurement {
    double seconds = 0;        // best of the repetitions
    uint64_t inputBytes = 0;
    uint64_t units = 0;        // chunks, blocks or sentences, by case
    uint64_t peakHostBytes = 0;
    uint64_t lookups = 0;
    uint64_t lookupHits = 0;
    uint64_t blocksLeft = 0;
    uint64_t faults = 0;
    int32_t lastResult = VM_END_OF_TEXT;
    double mbPerSecond() const { return seconds > 0 ? double(inputBytes) / 1e6 / seconds : 0; }
};

// Best time of `reps` runs; the other figures come from the last run.
Measurement best(int reps, const std::function<Measurement()> &run) {
    Measurement result;
    double fastest = 1e300;
    for (int i = 0; i < reps; ++i) {
        result = run();
        if (result.seconds < fastest) fastest = result.seconds;
    }
    result.seconds = fastest;
    return result;
}

Measurement pipeline(BenchHost &host, const GeneratedText &text, ReadMode mode) {
    RunStats stats = runText(host, text, mode);
    Measurement m;
    m.seconds = stats.seconds;
    m.inputBytes = stats.inputBytes;
    m.units = stats.chunks;
    m.peakHostBytes = stats.peakHostBytes;
    m.lookups = stats.lookups;
    m.lookupHits = stats.lookupHits;
    m.blocksLeft = stats.blocksLeftAfterClose;
    m.faults = stats.faults;
    m.lastResult = stats.lastResult;
    return m;
}

// The scanner's input for the scanner-alone case: the text in memory, in reads of 8 KiB,
// standing where the instance's HostTextReader stands.
class MemorySource : public TextSource {
public:
    explicit MemorySource(const GeneratedText &text) : text_(text) {}
    bool atEnd() const override { return ended_; }
    bool failed() const override { return false; }
    bool bad() const override { return false; }
    void read(char *buffer, int32_t room) override {
        size_t want = room < 0 ? 0 : size_t(room);
        if (want > 8192) want = 8192;
        size_t n = text_.read(offset_, buffer, want);
        offset_ += n;
        count_ = int32_t(n);
        ended_ = n == 0;
    }
    int32_t count() const override { return count_; }
    uint64_t offset() const { return offset_; }

private:
    const GeneratedText &text_;
    uint64_t offset_ = 0;
    int32_t count_ = 0;
    bool ended_ = false;
};

// The scanner as the driver runs it, with the same host (memory and word look-up), each
// block's text and markers thrown away as soon as it is handed over.
Measurement scannerAlone(BenchHost &host, const GeneratedText &text) {
    HostResources res{};
    std::memcpy(res.callbacks, host.callbacks(), sizeof res.callbacks);
    std::memcpy(res.userData, host.userData(), sizeof res.userData);
    MemorySource source(text);
    host.resetPeak();
    Measurement m;
    auto start = Clock::now();
    std::unique_ptr<TextScanner> scanner(new (std::nothrow) TextScanner);
    if (!scanner) return m;
    scanner->setResources(res);
    scanner->resetScanner(true);
    scanner->switchInput(&source);
    uint64_t limit = 4 * text.size() + 1000;   // a scanner that stops advancing must not hang the run
    for (uint64_t calls = 0; calls < limit; ++calls) {
        TextBuffer *buffer = textBufferCreate(res);
        MarkerList markers{nullptr, nullptr};
        ScanTarget target{buffer, &markers};
        int result = scanner->scanBlock(target);
        m.units++;
        textBufferDestroy(res, &buffer);
        markerListReleaseAll(res, markers);
        if (result != kScanInputPending && scanner->endedInput()) break;
    }
    scanner.reset();
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.inputBytes = source.offset();
    m.peakHostBytes = host.memory().peakBytes;
    return m;
}

// The cheapest possible pass: the same 8 KiB reads, each byte copied once more into an
// output buffer and looked at, as a pass that only moves the text would do.
Measurement copyLoop(const GeneratedText &text) {
    static char input[8192];
    static char output[8192];
    Measurement m;
    uint64_t blanks = 0;
    auto start = Clock::now();
    for (uint64_t offset = 0; offset < text.size();) {
        size_t n = text.read(offset, input, sizeof input);
        for (size_t i = 0; i < n; ++i) {
            output[i] = input[i];
            blanks += input[i] == ' ';
        }
        asm volatile("" : : "r"(output) : "memory");
        offset += n;
    }
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.inputBytes = text.size();
    m.units = blanks;
    return m;
}

#ifdef VELMORA_BENCH_ICU
}  // namespace

// The iteration alone, out of line and outside the anonymous namespace, so that
// bench/instructions.sh can count its instructions by name.
__attribute__((noinline)) uint64_t countIcuSentences(icu::BreakIterator &iterator) {
    uint64_t sentences = 0;
    for (int32_t p = iterator.first(); p != icu::BreakIterator::DONE; p = iterator.next()) sentences++;
    return sentences;
}

namespace {

// ICU's sentence boundaries for Spanish over the same text as UTF-16 (converted before the
// clock starts, one unit per Windows-1252 byte, so MB/s stays per input byte).
Measurement icuSentences(const std::u16string &text) {
    Measurement m;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createSentenceInstance(icu::Locale("es"), status));
    UText *utext = utext_openUChars(nullptr, reinterpret_cast<const UChar *>(text.data()), int64_t(text.size()), &status);
    if (U_FAILURE(status) || !iterator) {
        m.lastResult = -1;
        return m;
    }
    auto start = Clock::now();
    iterator->setText(utext, status);
    uint64_t sentences = countIcuSentences(*iterator);
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    utext_close(utext);
    m.inputBytes = text.size();
    m.units = sentences;
    return m;
}
#endif

Options parseOptions(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--small") o.smallMb = std::atof(value("--small"));
        else if (a == "--large") o.largeMb = std::atof(value("--large"));
        else if (a == "--reps") o.reps = std::atoi(value("--reps"));
        else if (a == "--save-corpus") o.saveCorpus = value("--save-corpus");
        else if (a == "--corpus") o.corpusFile = value("--corpus");
        else if (a == "--profile") o.profile = value("--profile");
        else if (a == "--quick") o.smallMb = 0.25, o.largeMb = 4, o.reps = 1;
        else {
            std::fprintf(stderr, "usage: velmora_bench [--small MB] [--large MB] [--reps N] [--quick] [--save-corpus FILE] [--corpus FILE] [--profile CASE]\n");
            std::exit(2);
        }
    }
    if (o.reps < 1) o.reps = 1;
    return o;
}

std::string bytesText(uint64_t bytes) {
    char buffer[64];
    if (bytes < 10 * 1024) std::snprintf(buffer, sizeof buffer, "%llu B", (unsigned long long)bytes);
    else if (bytes < 10 * 1024 * 1024) std::snprintf(buffer, sizeof buffer, "%.1f KiB", double(bytes) / 1024);
    else std::snprintf(buffer, sizeof buffer, "%.1f MiB", double(bytes) / (1024 * 1024));
    return buffer;
}

struct Row {
    const char *name;
    const char *unit;
    Measurement corpus, small, large;
    bool corpusOnly = false;
};

void printRow(const Row &row, double sizeRatio) {
    if (row.corpusOnly) {
        std::printf("%-34s %9.2f %9s %9s %12s %10llu %-9s %10s\n", row.name, row.corpus.mbPerSecond(), "-", "-", "-",
                    (unsigned long long)row.corpus.units, row.unit, "-");
        return;
    }
    double ratio = row.small.seconds > 0 ? row.large.seconds / row.small.seconds : 0;
    std::printf("%-34s %9.2f %9.2f %9.2f %7.2f (%.0f) %10llu %-9s %10s\n", row.name, row.corpus.mbPerSecond(),
                row.small.mbPerSecond(), row.large.mbPerSecond(), ratio, sizeRatio, (unsigned long long)row.corpus.units,
                row.unit, row.corpus.peakHostBytes ? bytesText(row.corpus.peakHostBytes).c_str() : "-");
    for (const Measurement *m : {&row.corpus, &row.small, &row.large})
        if (m->lastResult != VM_END_OF_TEXT || m->blocksLeft || m->faults || m->inputBytes == 0)
            std::printf("%-34s   ! last result %d, %llu bytes read, %llu blocks left after stdClose, %llu bad releases\n",
                        "", m->lastResult, (unsigned long long)m->inputBytes, (unsigned long long)m->blocksLeft,
                        (unsigned long long)m->faults);
}

}  // namespace

int main(int argc, char **argv) {
    Options options = parseOptions(argc, argv);
    Machine machine = describeMachine();
    std::string banner = stdVers() ? stdVers() : "";
    std::printf("Velmora benchmark: %s\n", banner.substr(0, banner.find('\n')).c_str());
    std::printf("machine: %s\n", machineLine(machine).c_str());

    auto assembling = Clock::now();
    Corpus corpus;
    if (options.corpusFile.empty()) {
        corpus = assembleCorpus();
    } else if (FILE *f = std::fopen(options.corpusFile.c_str(), "rb")) {
        char chunk[65536];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) corpus.text.append(chunk, n);
        std::fclose(f);
    }
    if (corpus.text.empty()) {
        std::fprintf(stderr, "no Spanish manual pages under %s (install manpages-es)\n", kManualPageRoot);
        return 1;
    }
    double assemblySeconds = std::chrono::duration<double>(Clock::now() - assembling).count();
    std::printf("corpus: %zu pages of %s, %.2f MB of roff (UTF-8) -> %.2f MB of Windows-1252 text (%.1f s to assemble)\n",
                corpus.pages, kManualPageRoot, double(corpus.utf8Bytes) / 1e6, double(corpus.text.size()) / 1e6,
                assemblySeconds);
    if (!options.saveCorpus.empty()) {
        if (FILE *f = std::fopen(options.saveCorpus.c_str(), "wb")) {
            std::fwrite(corpus.text.data(), 1, corpus.text.size(), f);
            std::fclose(f);
        }
    }

    const size_t smallSize = size_t(options.smallMb * 1e6);
    const double sizeRatio = double(size_t(options.largeMb / options.smallMb + 0.5));
    const std::string spellTag = "\x1B\\Spell=on\\";
    const std::string dense = withDenseCodes(corpus.text);

    // Throughput is measured over the whole corpus. Linearity compares a small text with the
    // same text repeated: the same bytes, so any growth of the cost per byte is the module's.
    auto repeated = [](const std::string &text, size_t times) {
        std::string out;
        out.reserve(text.size() * times);
        for (size_t i = 0; i < times; ++i) out += text;
        return out;
    };
    const size_t times = size_t(options.largeMb / options.smallMb + 0.5);
    const std::string proseBase = textOfSize(corpus.text, smallSize);
    const std::string denseBase = textOfSize(dense, smallSize);
    GeneratedText proseCorpus = literalText(corpus.text);
    GeneratedText proseSmall = literalText(proseBase);
    GeneratedText proseLarge = literalText(repeated(proseBase, times));
    GeneratedText spellCorpus = literalText(spellTag + corpus.text);
    GeneratedText spellSmall = literalText(spellTag + proseBase);
    GeneratedText spellLarge = literalText(spellTag + repeated(proseBase, times));
    GeneratedText denseCorpus = literalText(dense);
    GeneratedText denseSmall = literalText(denseBase);
    GeneratedText denseLarge = literalText(repeated(denseBase, times));
    size_t codes = 0;
    for (char c : dense) codes += c == '\x1B';
    std::printf("texts: the whole corpus (%.2f MB) for throughput; for linearity its first %.2f MB, and those bytes\n"
                "       repeated %zu times (%.2f MB); control-dense: the corpus with %.1f codes per KB (%.2f MB)\n",
                double(corpus.text.size()) / 1e6, double(smallSize) / 1e6, times, double(proseLarge.size()) / 1e6,
                double(codes) / (double(dense.size()) / 1e3), double(dense.size()) / 1e6);
    std::printf("host: malloc-backed allocator, %s, reads of 8 KiB, its own 1280-byte message buffers; best of %d runs\n\n",
                "hash-map word look-up of 33 entries", options.reps);

    if (!options.profile.empty()) {
        BenchHost host, bare, null, pausedNull, bytewiseNull, bytePausedNull;
        bare.withoutLookup();
        null.beNull();
        pausedNull.beNull();
        pausedNull.setPauseBeforeReads(true);
        bytewiseNull.beNull();
        bytewiseNull.setReadSize(1);
        bytePausedNull.beNull();
        bytePausedNull.setReadSize(1);
        bytePausedNull.setPauseBeforeReads(true);
        // One word without a blank: every pause cuts the token that the scanner is matching.
        const GeneratedText word1 = longWord(1000000), word4 = longWord(4000000), word100k = longWord(100000);
#ifdef VELMORA_BENCH_ICU
        std::u16string utf16 = options.profile == "icu" ? windows1252ToUtf16(corpus.text) : std::u16string();
#endif
        const std::map<std::string, std::function<Measurement()>> cases = {
            {"sentence", [&] { return pipeline(host, proseCorpus, ReadMode::Sentence); }},
            {"word", [&] { return pipeline(host, proseCorpus, ReadMode::Word); }},
            {"spell", [&] { return pipeline(host, spellCorpus, ReadMode::Sentence); }},
            {"dense", [&] { return pipeline(host, denseCorpus, ReadMode::Sentence); }},
            {"scanner", [&] { return scannerAlone(host, proseCorpus); }},
            {"scanner-bare", [&] { return scannerAlone(bare, proseCorpus); }},
            {"pipeline-bare", [&] { return pipeline(bare, proseCorpus, ReadMode::Sentence); }},
            {"null-sentence", [&] { return pipeline(null, proseCorpus, ReadMode::Sentence); }},
            {"null-word", [&] { return pipeline(null, proseCorpus, ReadMode::Word); }},
            {"null-spell", [&] { return pipeline(null, spellCorpus, ReadMode::Sentence); }},
            {"null-pausedword", [&] { return pipeline(pausedNull, word1, ReadMode::Sentence); }},
            {"null-pausedword4", [&] { return pipeline(pausedNull, word4, ReadMode::Sentence); }},
            {"null-bytepauses", [&] { return pipeline(bytePausedNull, word100k, ReadMode::Sentence); }},
            {"null-bytewise", [&] { return pipeline(bytewiseNull, word100k, ReadMode::Sentence); }},
#ifdef VELMORA_BENCH_ICU
            {"icu", [&] { return icuSentences(utf16); }},
#endif
        };
        auto found = cases.find(options.profile);
        if (found == cases.end()) {
            std::fprintf(stderr, "--profile: no case %s\n", options.profile.c_str());
            return 2;
        }
        Measurement m = best(options.reps, found->second);
        std::printf("%s: %.2f MB/s (best of %d), %llu bytes\n", options.profile.c_str(), m.mbPerSecond(), options.reps,
                    (unsigned long long)m.inputBytes);
        return 0;
    }

    BenchHost host;
    std::vector<Row> rows;
    auto measureBoth = [&](const char *name, const char *unit, const std::function<Measurement(const GeneratedText &)> &run,
                           const GeneratedText &whole, const GeneratedText &small, const GeneratedText &large) {
        Row row{name, unit, best(options.reps, [&] { return run(whole); }), best(options.reps, [&] { return run(small); }),
                best(options.reps, [&] { return run(large); })};
        rows.push_back(row);
        std::fprintf(stderr, "  measured %s\n", name);
    };
    auto inMode = [&](ReadMode mode) {
        return [&host, mode](const GeneratedText &text) { return pipeline(host, text, mode); };
    };

    measureBoth("pipeline, sentence read mode", "chunks", inMode(ReadMode::Sentence), proseCorpus, proseSmall, proseLarge);
    Measurement proseLookups = rows.back().corpus;
    measureBoth("pipeline, word read mode", "chunks", inMode(ReadMode::Word), proseCorpus, proseSmall, proseLarge);
    measureBoth("pipeline, spell mode (\\Spell=on\\)", "chunks", inMode(ReadMode::Sentence), spellCorpus, spellSmall, spellLarge);
    measureBoth("pipeline, control-dense text", "chunks", inMode(ReadMode::Sentence), denseCorpus, denseSmall, denseLarge);
    measureBoth("scanner alone (TextScanner)", "blocks", [&](const GeneratedText &t) { return scannerAlone(host, t); },
                proseCorpus, proseSmall, proseLarge);
    measureBoth("plain copy loop", "blanks", [](const GeneratedText &t) { return copyLoop(t); }, proseCorpus, proseSmall,
                proseLarge);
    // The word look-up's share: the same two cases with a host that has no look-up.
    BenchHost bare;
    bare.withoutLookup();
    measureBoth("pipeline, sentence, no look-up", "chunks",
                [&bare](const GeneratedText &t) { return pipeline(bare, t, ReadMode::Sentence); }, proseCorpus, proseSmall,
                proseLarge);
    measureBoth("scanner alone, no look-up", "blocks", [&](const GeneratedText &t) { return scannerAlone(bare, t); },
                proseCorpus, proseSmall, proseLarge);
    // The module's own work: the null host misses every look-up at once and serves memory
    // from free lists, so almost nothing of the time is the host's.
    BenchHost null;
    null.beNull();
    measureBoth("pipeline, sentence, null host", "chunks",
                [&null](const GeneratedText &t) { return pipeline(null, t, ReadMode::Sentence); }, proseCorpus, proseSmall,
                proseLarge);
    // The host's own share: every callback of one sentence-mode run over the corpus,
    // recorded and then made again without the module. No implementation of this interface
    // can be faster than the host work it has to ask for.
    HostTrace trace;
    host.record(&trace);
    pipeline(host, proseCorpus, ReadMode::Sentence);
    host.record(nullptr);
    Row hostShare{"host callbacks alone (replayed)", "calls", best(options.reps, [&] {
                      Measurement m;
                      m.seconds = host.replay(trace, proseCorpus);
                      m.inputBytes = proseCorpus.size();
                      m.units = trace.events.size();
                      return m;
                  }),
                  {}, {}, true};
    rows.push_back(hostShare);
    std::fprintf(stderr, "  measured %s\n", hostShare.name);
    // A look-up that asks for the same text as the one before it (variant 4 of a word that
    // is lower case already) can only get the same answer from a deterministic host.
    uint64_t replayedLookups = 0, repeatedLookups = 0;
    const char *previousLookup = nullptr;
    for (const HostTrace::Event &e : trace.events) {
        if (e.call != HostTrace::Call::Lookup) continue;
        replayedLookups++;
        const char *text = trace.texts.data() + e.size;
        if (previousLookup && std::strcmp(previousLookup, text) == 0) repeatedLookups++;
        previousLookup = text;
    }
    const uint64_t replayedCalls = trace.events.size();
    trace = HostTrace{};

#ifdef VELMORA_BENCH_ICU
    std::u16string utf16Corpus = windows1252ToUtf16(proseCorpus.prefix), utf16Small = windows1252ToUtf16(proseSmall.prefix),
                   utf16Large = windows1252ToUtf16(proseLarge.prefix);
    Row icu{"ICU sentence BreakIterator (es)", "sentences", best(options.reps, [&] { return icuSentences(utf16Corpus); }),
            best(options.reps, [&] { return icuSentences(utf16Small); }),
            best(options.reps, [&] { return icuSentences(utf16Large); })};
    rows.push_back(icu);
#endif

    char smallLabel[16], largeLabel[16], linear[16];
    std::snprintf(smallLabel, sizeof smallLabel, "%g MB", options.smallMb);
    std::snprintf(largeLabel, sizeof largeLabel, "%g MB", double(proseLarge.size()) / 1e6);
    std::snprintf(linear, sizeof linear, "(%.0f)", sizeRatio);
    std::printf("%-34s %9s %9s %9s %12s %10s %-9s %10s\n", "case", "MB/s", "MB/s", "MB/s", "t_large/t_small", "units", "",
                "host peak");
    std::printf("%-34s %9s %9s %9s %12s %10s %-9s %10s\n", "", "corpus", smallLabel, largeLabel, linear, "(corpus)", "",
                "(corpus)");
    for (const Row &row : rows) printRow(row, sizeRatio);

    const Measurement &sentence = rows[0].corpus, &scanner = rows[4].corpus;
    std::printf("\nratios (whole corpus, throughput):\n");
    std::printf("  pipeline (sentence) / scanner alone: %.3f  (the pipeline takes %.2fx the scanner's time)\n",
                sentence.mbPerSecond() / scanner.mbPerSecond(), sentence.seconds / scanner.seconds);
    std::printf("  pipeline (sentence) / copy loop:     %.4f\n", sentence.mbPerSecond() / rows[5].corpus.mbPerSecond());
    std::printf("  without the word look-up: pipeline / scanner alone %.3f; the look-up takes %.0f%% of the pipeline's time\n",
                rows[6].corpus.mbPerSecond() / rows[7].corpus.mbPerSecond(),
                100.0 * (1.0 - rows[6].corpus.seconds / sentence.seconds));
#ifdef VELMORA_BENCH_ICU
    const Measurement &icuLarge = rows.back().corpus;
    std::printf("  pipeline (sentence) / ICU sentences: %.3f  (ICU finds %llu sentences; the pipeline makes %llu chunks)\n",
                sentence.mbPerSecond() / icuLarge.mbPerSecond(), (unsigned long long)icuLarge.units,
                (unsigned long long)sentence.units);
    std::printf("  pipeline (sentence), null host / ICU sentences: %.3f;  host without look-up / ICU: %.3f\n",
                rows[8].corpus.mbPerSecond() / icuLarge.mbPerSecond(), rows[6].corpus.mbPerSecond() / icuLarge.mbPerSecond());
    std::printf("  host callbacks alone / ICU sentences: %.3f  (%llu calls, %llu of them look-ups, replayed without the module)\n",
                rows[9].corpus.mbPerSecond() / icuLarge.mbPerSecond(), (unsigned long long)replayedCalls,
                (unsigned long long)replayedLookups);
#endif
    std::printf("  look-ups that repeat the one before: %llu of %llu (%.0f%%)\n", (unsigned long long)repeatedLookups,
                (unsigned long long)replayedLookups,
                replayedLookups ? 100.0 * double(repeatedLookups) / double(replayedLookups) : 0.0);
    std::printf("  pipeline (sentence) / host callbacks alone: %.3f  (the host's calls take %.0f%% of the pipeline's time)\n",
                sentence.mbPerSecond() / rows[9].corpus.mbPerSecond(), 100.0 * rows[9].corpus.seconds / sentence.seconds);
    std::printf("linearity: time for the %s text repeated %zu times / time for it once, per case; %.0f is linear\n",
                smallLabel, times, sizeRatio);
    std::printf("peak outstanding host memory, plain prose, sentence mode: %s (%s), %s (%s), %s (corpus)\n",
                bytesText(rows[0].small.peakHostBytes).c_str(), smallLabel, bytesText(rows[0].large.peakHostBytes).c_str(),
                largeLabel, bytesText(rows[0].corpus.peakHostBytes).c_str());
    std::printf("word look-ups, plain prose (corpus): %llu calls, %llu hits (%.2f%%)\n",
                (unsigned long long)proseLookups.lookups, (unsigned long long)proseLookups.lookupHits,
                proseLookups.lookups ? 100.0 * double(proseLookups.lookupHits) / double(proseLookups.lookups) : 0.0);
    std::printf("process peak RSS: %s\n", bytesText(peakRssBytes()).c_str());
    return 0;
}
