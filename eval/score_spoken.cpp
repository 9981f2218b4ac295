// SPDX-License-Identifier: MIT
// velmora_spoken_score: how many sentences of a written/spoken set the pipeline makes
// espeak-ng say as a Spanish reader says them. Each sentence is run through velmora-cli
// --output ssml, the documents are given to `espeak-ng -q -m -v es -x`, and the phonemes
// are compared with those espeak-ng gives for the hand-written spoken form; espeak-ng alone
// on the sentence as written is the baseline. Word boundaries are not sounds (espeak-ng
// writes the words of a <sub> alias together), so blanks are left out of the comparison.
//
//   velmora_spoken_score --cli PATH [--espeak PATH] [--min-share N] [--verbose] set.tsv
//
// The set: category TAB written TAB spoken, "=" for a sentence with nothing to rewrite.
// Exit status 1 when the pipeline's share is below --min-share percent or any sentence
// without spoken forms comes out changed, 2 for bad usage or a tool that cannot be run.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct Pair {
    int line;
    std::string category, written, spoken;
};

struct Tally {
    int sentences = 0, pipeline = 0, baseline = 0;
};

[[noreturn]] void usage(const char *why) {
    std::fprintf(stderr, "velmora_spoken_score: %s\nusage: velmora_spoken_score --cli PATH [--espeak PATH] "
                         "[--min-share N] [--verbose] set.tsv\n", why);
    std::exit(2);
}

std::string quoted(const std::string &text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool writeFile(const std::string &path, const std::string &bytes) {
    FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

// The standard output of a shell command; exits when it cannot run or fails.
std::string output(const std::string &command) {
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) usage(("cannot run: " + command).c_str());
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    if (pclose(pipe) != 0) usage(("failed: " + command).c_str());
    return out;
}

std::string withoutBlanks(const std::string &text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') out += c;
    return out;
}

std::vector<Pair> readSet(const std::string &path) {
    FILE *in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) usage(("cannot read " + path).c_str());
    std::vector<Pair> pairs;
    char buffer[8192];
    int number = 0;
    while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
        std::string line = buffer;
        number++;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t first = line.find('\t'), second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos) {
            std::fprintf(stderr, "%s:%d: expected category TAB written TAB spoken\n", path.c_str(), number);
            std::exit(1);
        }
        Pair pair{number, line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)};
        if (pair.spoken == "=") pair.spoken = pair.written;
        pairs.push_back(pair);
    }
    std::fclose(in);
    return pairs;
}

}  // namespace

int main(int argc, char **argv) {
    std::string cli, espeak = "espeak-ng", set;
    double minShare = -1;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--cli" && i + 1 < argc) cli = argv[++i];
        else if (argument == "--espeak" && i + 1 < argc) espeak = argv[++i];
        else if (argument == "--min-share" && i + 1 < argc) minShare = std::atof(argv[++i]);
        else if (argument == "--verbose") verbose = true;
        else if (!argument.empty() && argument[0] != '-' && set.empty()) set = argument;
        else usage(("unknown argument " + argument).c_str());
    }
    if (cli.empty() || set.empty()) usage("give --cli and the set");

    char directory[] = "/tmp/velmora-spoken-XXXXXX";
    if (mkdtemp(directory) == nullptr) usage("cannot make a temporary directory");
    std::string text = std::string(directory) + "/text.txt", document = std::string(directory) + "/doc.ssml";
    auto phonemes = [&](const std::string &bytes, bool ssml) {
        if (!writeFile(ssml ? document : text, bytes)) usage("cannot write a temporary file");
        return withoutBlanks(output(quoted(espeak) + " -q -v es -x" + (ssml ? " -m" : "") + " -f " +
                                    quoted(ssml ? document : text)));
    };

    std::map<std::string, Tally> tallies;
    Tally all, plain;
    int changed = 0;
    for (const Pair &pair : readSet(set)) {
        std::string wanted = phonemes(pair.spoken + "\n", false);
        std::string asWritten = phonemes(pair.written + "\n", false);
        if (!writeFile(text, pair.written + "\n")) usage("cannot write a temporary file");
        std::string documents = output(quoted(cli) + " --output ssml " + quoted(text));
        std::string heard;
        for (size_t start = 0; start < documents.size();) {
            size_t end = documents.find('\n', start);
            if (end == std::string::npos) end = documents.size();
            if (end > start) heard += phonemes(documents.substr(start, end - start) + "\n", true);
            start = end + 1;
        }
        bool good = heard == wanted, alone = asWritten == wanted;
        Tally &tally = pair.category == "none" ? plain : tallies[pair.category];
        tally.sentences++, tally.pipeline += good, tally.baseline += alone;
        if (pair.category != "none") all.sentences++, all.pipeline += good, all.baseline += alone;
        if (pair.category == "none" && heard != asWritten) changed++;
        if (verbose && !good)
            std::printf("miss %s:%d [%s] %s\n  wanted %s\n  heard  %s\n", set.c_str(), pair.line,
                        pair.category.c_str(), pair.written.c_str(), wanted.c_str(), heard.c_str());
    }
    std::remove(text.c_str());
    std::remove(document.c_str());
    rmdir(directory);

    auto share = [](int part, int whole) { return whole ? 100.0 * part / whole : 0.0; };
    std::printf("| category | sentences | velmora + espeak-ng | espeak-ng alone |\n|---|---:|---:|---:|\n");
    for (const auto &[category, tally] : tallies)
        std::printf("| %s | %d | %.1f %% | %.1f %% |\n", category.c_str(), tally.sentences,
                    share(tally.pipeline, tally.sentences), share(tally.baseline, tally.sentences));
    std::printf("| **all with spoken forms** | %d | **%.1f %%** | %.1f %% |\n", all.sentences,
                share(all.pipeline, all.sentences), share(all.baseline, all.sentences));
    std::printf("| without spoken forms, unchanged | %d | %.1f %% | |\n", plain.sentences,
                share(plain.sentences - changed, plain.sentences));
    bool ok = true;
    if (minShare >= 0 && share(all.pipeline, all.sentences) < minShare) {
        std::printf("FAIL: %.1f %% of the sentences with spoken forms are heard as written out, below %.1f %%\n",
                    share(all.pipeline, all.sentences), minShare);
        ok = false;
    }
    if (changed != 0) {
        std::printf("FAIL: %d sentences without spoken forms are heard differently\n", changed);
        ok = false;
    }
    return ok ? 0 : 1;
}
