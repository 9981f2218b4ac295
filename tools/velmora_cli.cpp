// SPDX-License-Identifier: MIT
// velmora-cli: a command-line host for the Velmora module. It loads the library at run time
// as an engine would, feeds it a text file, and prints every message that comes back, for
// people or, with --json, for scripts. Run it without arguments from a terminal to see the
// bundled Spanish sample; --help lists the options.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli_format.h"
#include "cli_host.h"
#include "cli_module.h"
#include "cli_options.h"
#include "cli_text.h"
#if defined(VELMORA_CLI_BRIDGE)
#include "cli_bridge.h"
#endif

namespace {

#if defined(VELMORA_CLI_BRIDGE)
SsmlSource ssml;   // the document, when the text came from SSML
#endif

#if defined(_WIN32)
const char kSamplePath[] = "samples\\muestra.txt";
const char kInstalledSamplePath[] = "..\\share\\velmora\\samples\\muestra.txt";
#else
const char kSamplePath[] = "samples/muestra.txt";
const char kInstalledSamplePath[] = "../share/velmora/samples/muestra.txt";
#endif

void error(const std::string &message) { std::fprintf(stderr, "velmora-cli: %s\n", message.c_str()); }

// The whole output is bytes: no CR is added before LF on Windows, so that the output of
// the DLL is the same as that of the Linux library.
void useBinaryStreams() {
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

bool readStream(FILE *stream, std::string &bytes) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) bytes.append(buffer, n);
    return !std::ferror(stream);
}

bool readFile(const std::string &path, std::string &bytes, std::string &why) {
    if (path == "-") {
        if (readStream(stdin, bytes)) return true;
        why = "cannot read standard input";
        return false;
    }
    FILE *stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        why = std::strerror(errno);
        return false;
    }
    errno = 0;
    bool ok = readStream(stream, bytes);
    if (!ok) why = errno != 0 ? std::strerror(errno) : "read error";
    std::fclose(stream);
    return ok;
}

// The bundled sample: copied beside the program by the build, installed under
// share/velmora/samples beside bin/; a native build also knows where its source lies.
bool readSample(std::string &bytes, std::string &name) {
    std::vector<std::string> places = {executableDirectory() + kSamplePath,
                                       executableDirectory() + kInstalledSamplePath};
#if defined(VELMORA_CLI_SAMPLE_SOURCE)
    places.push_back(VELMORA_CLI_SAMPLE_SOURCE);
#endif
    std::string why;
    for (const std::string &place : places) {
        bytes.clear();
        if (readFile(place, bytes, why)) {
            name = "muestra.txt";
            return true;
        }
    }
    error("the bundled sample is missing (looked for " + places[0] + "); give a text file");
    return false;
}

void reportProblems(const std::string &name, const std::vector<TextProblem> &problems, const char *kind = "") {
    const size_t kShown = 20;
    for (size_t i = 0; i < problems.size() && i < kShown; ++i)
        error(name + ":" + std::to_string(problems[i].line) + ":" + std::to_string(problems[i].column) + ": " + kind +
              problems[i].what);
    if (problems.size() > kShown) error("... and " + std::to_string(problems.size() - kShown) + " more");
}

// A text as the module is to read it, with where each of its bytes came from.
struct LoadedText {
    std::string name;                 // for messages
    std::string file;                 // the file's own bytes
    InputEncoding encoding = InputEncoding::Utf8;
    std::string text;                 // Windows-1252, <ESC> expanded
    std::vector<uint32_t> offsets;    // for every byte of text and its end: the offset in file
};

// Converts `loaded.file`, or returns false after the problems have been reported. Characters
// that Windows-1252 lacks are warned about under the policies that let the text go on.
bool convertText(LoadedText &loaded, Unmappable policy) {
    std::vector<TextProblem> problems, warnings;
    bool ok = toWindows1252(loaded.file, loaded.encoding, policy, loaded.text, problems, warnings, &loaded.offsets);
    reportProblems(loaded.name, warnings, "warning: ");
    if (!ok) reportProblems(loaded.name, problems);
    return ok;
}

bool loadLookup(const CliOptions &options, LookupTable &table) {
    LoadedText loaded;
    loaded.name = options.lookupFile;
    loaded.encoding = options.encoding;
    std::string why;
    if (!readFile(options.lookupFile, loaded.file, why)) {
        error("cannot read " + options.lookupFile + ": " + why);
        return false;
    }
    if (!convertText(loaded, options.unmappable)) return false;
    std::vector<TextProblem> problems;
    if (parseLookupTable(loaded.text, table, problems)) return true;
    reportProblems(options.lookupFile, problems);
    return false;
}

// The sample runs when asked for, or when a person at a terminal gave no file and piped
// nothing in; otherwise no file means standard input, as for other filters.
bool stdinIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

bool wantsSample(const CliOptions &options) { return options.sample || (options.file.empty() && stdinIsTerminal()); }

bool loadInput(const CliOptions &options, LoadedText &loaded) {
    std::string why;
    if (wantsSample(options)) {
        if (!readSample(loaded.file, loaded.name)) return false;
        loaded.encoding = InputEncoding::Utf8;   // whatever --encoding says
    } else {
        std::string path = options.file.empty() ? "-" : options.file;
        loaded.name = path == "-" ? "<stdin>" : path;
        loaded.encoding = options.encoding;
        if (!readFile(path, loaded.file, why)) {
            error("cannot read " + loaded.name + ": " + why);
            return false;
        }
    }
#if defined(VELMORA_CLI_BRIDGE)
    if (options.ssmlInput) {
        // XML is UTF-8 or says what it is; the document's own codes are its elements.
        loaded.encoding = InputEncoding::Utf8;
        if (!loadSsml(loaded.name, loaded.file, ssml, loaded.offsets)) return false;
        loaded.text = ssml.input.text;
        return true;
    }
#endif
    if (!convertText(loaded, options.unmappable)) return false;
    if (options.escNotation) loaded.text = expandEscNotation(loaded.text, &loaded.offsets);
    return true;
}

// Says on standard error what the module will drop or blank, at its place in the file.
void reportDrops(const LoadedText &loaded) {
    std::vector<TextProblem> drops;
    for (const Drop &drop : findDrops(loaded.text)) {
        TextProblem place{0, 0, drop.what};
        lineAndColumn(loaded.file, loaded.encoding, loaded.offsets[drop.at], place.line, place.column);
        drops.push_back(place);
    }
    reportProblems(loaded.name, drops, "warning: ");
}

std::string firstLine(const char *text) {
    std::string line = text ? text : "";
    return line.substr(0, line.find('\n'));
}

int run(const CliOptions &options) {
    LoadedText loaded;
    const std::string &text = loaded.text, &name = loaded.name;
    LookupTable lookup;
    if (!options.version) {
        if (!loadInput(options, loaded)) return kExitFailed;
        if (options.printInput) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return kExitOk;
        }
        if (!options.lookupFile.empty() && !loadLookup(options, lookup)) return kExitFailed;
        reportDrops(loaded);
    }

    LoadedModule module;
    std::string why;
    if (!module.load(options.library, why)) {
        error(std::string("cannot load the library; tried:\n") + why +
              "velmora-cli: give its path with --library or in VELMORA_LIBRARY");
        return kExitNoLibrary;
    }
    if (options.version) {
        std::printf("velmora-cli %s (SPDX-License-Identifier: MIT)\n%s", VELMORA_CLI_VERSION, module.api().vers());
        return kExitOk;
    }
    if (options.verbose) std::fprintf(stderr, "velmora-cli: library %s\n%s", module.path().c_str(), module.api().vers());
    bool quiet = false;
#if defined(VELMORA_CLI_BRIDGE)
    quiet = options.ssmlOutput;
#endif
    if (!options.json && !quiet)
        std::printf("%s | %s, %s\n", firstLine(module.api().vers()).c_str(), name.c_str(),
                    counted(long(text.size()), "byte", "bytes").c_str());

    HostSettings settings;
    settings.text = text;
    settings.lookup = options.lookupFile.empty() ? nullptr : &lookup;
    settings.readSize = options.readSize;
    settings.pauseBeforeReads = options.pause;
    settings.trace = options.traceLookups ? stderr : nullptr;
    CliHost host(settings);

    SessionOptions session;
    session.readMode = options.readMode;
    session.hasMask = options.hasMask;
    session.mask = options.mask;
    session.hostBuffers = options.hostBuffers;
    session.maxMessages = options.maxMessages;
    session.input = &loaded.text;
    session.fileOffsets = &loaded.offsets;
    session.json = options.json;
    session.verbose = options.verbose;
    session.quiet = quiet;
#if defined(VELMORA_CLI_BRIDGE)
    std::vector<ReceivedMessage> messages;
    if (bridgeCollects(options)) session.collected = &messages;
#endif
    int code = runSession(module.api(), host, session, stdout, stderr);
#if defined(VELMORA_CLI_BRIDGE)
    if (code == kExitOk && bridgeCollects(options))
        code = finishBridge(options, options.ssmlInput ? &ssml : nullptr, text, name, messages);
#endif
    std::fflush(stdout);
    return code;
}

}  // namespace

int main(int argc, char **argv) {
    useBinaryStreams();
    CliOptions options;
    std::string why;
    if (!parseOptions(argc, argv, options, why)) {
        error(why);
        std::fprintf(stderr, "Try 'velmora-cli --help'.\n");
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return kExitOk;
    }
    return run(options);
}
