// SPDX-License-Identifier: MIT
// velmora-cli: a command-line host for the Velmora module. It loads the library at run time
// as an engine would, feeds it a text file, and prints every message that comes back, for
// people or, with --json, for scripts. Run it without arguments from a terminal to see the
// bundled Spanish sample; --help lists the options.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "cli_format.h"
#include "cli_host.h"
#include "cli_module.h"
#include "cli_options.h"
#include "cli_spoken.h"
#include "cli_stream.h"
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

// Every warning of the run, for --json, the page and --strict, beside standard error.
struct Warning {
    std::string file;
    int line;
    int column;
    std::string what;
};
std::vector<Warning> warnings;
size_t warningCount = 0;   // over the whole run; `warnings` is let go once nothing needs the texts

void reportProblems(const std::string &name, const std::vector<TextProblem> &problems, const char *kind = "") {
    const size_t kShown = 20;
    for (size_t i = 0; i < problems.size() && i < kShown; ++i)
        error(name + ":" + std::to_string(problems[i].line) + ":" + std::to_string(problems[i].column) + ": " + kind +
              problems[i].what);
    if (problems.size() > kShown) error("... and " + std::to_string(problems.size() - kShown) + " more");
}

// Says the warnings and keeps them; a long text may have hundreds of thousands, so their
// texts are moved, not copied.
void reportWarnings(const std::string &name, std::vector<TextProblem> &problems) {
    reportProblems(name, problems, "warning: ");
    warnings.reserve(warnings.size() + problems.size());
    for (TextProblem &problem : problems)
        warnings.push_back({name, problem.line, problem.column, std::move(problem.what)});
    problems.clear();
}

// A text as the module is to read it, with where each of its bytes came from.
struct LoadedText {
    std::string name;                 // for messages
    std::string file;                 // the file's own bytes
    InputEncoding encoding = InputEncoding::Utf8;
    std::string text;                 // Windows-1252, <ESC> expanded
    std::vector<uint32_t> offsets;    // for every byte of text and its end: the offset in file
    StreamedText *streamed = nullptr; // instead of text and offsets, when the text is not held whole
};

// Converts `loaded.file`, or returns false after the problems have been reported. Characters
// that Windows-1252 lacks are warned about under the policies that let the text go on.
bool convertText(LoadedText &loaded, Unmappable policy) {
    std::vector<TextProblem> problems, warnings;
    bool ok = toWindows1252(loaded.file, loaded.encoding, policy, loaded.text, problems, warnings, &loaded.offsets);
    reportWarnings(loaded.name, warnings);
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

bool wantsSample(const CliOptions &options) { return options.sample || (options.files.empty() && stdinIsTerminal()); }

// `file` is empty when none was given: standard input, or the sample.
bool loadInput(const CliOptions &options, const std::string &file, LoadedText &loaded) {
    std::string why;
    if (wantsSample(options)) {
        if (!readSample(loaded.file, loaded.name)) return false;
        loaded.encoding = InputEncoding::Utf8;   // whatever --encoding says
    } else {
        std::string path = file.empty() ? "-" : file;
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
        for (const SsmlWarning &warning : ssml.input.warnings)
            warnings.push_back({loaded.name, warning.place.line, warning.place.column, warning.what});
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
    std::vector<Drop> found = findDrops(loaded.text);
    std::vector<size_t> offsets;
    for (const Drop &drop : found) offsets.push_back(loaded.offsets[drop.at]);
    std::vector<std::pair<int, int>> places = linesAndColumns(loaded.file, loaded.encoding, offsets);
    std::vector<TextProblem> drops;
    drops.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i)
        drops.push_back({places[i].first, places[i].second, std::move(found[i].what)});
    reportWarnings(loaded.name, drops);
}

std::string firstLine(const char *text) {
    std::string line = text ? text : "";
    return line.substr(0, line.find('\n'));
}

// A warning as a JSON line, its text and file name already quoted.
void writeJsonWarning(FILE *out, const std::string &quotedWhat, const std::string &quotedFile, int line, int column) {
    std::string object = "{\"warning\":" + quotedWhat + ",\"file\":" + quotedFile + ",\"line\":" + std::to_string(line) +
                         ",\"column\":" + std::to_string(column) + "}\n";
    std::fwrite(object.data(), 1, object.size(), out);
}

void printJsonWarnings(size_t from) {
    // Many warnings say the same of the same file: each is quoted once.
    std::string file, quotedFile, what, quotedWhat;
    for (size_t i = from; i < warnings.size(); ++i) {
        if (i == from || warnings[i].file != file) quotedFile = jsonString(file = warnings[i].file);
        if (i == from || warnings[i].what != what) quotedWhat = jsonString(what = warnings[i].what);
        writeJsonWarning(stdout, quotedWhat, quotedFile, warnings[i].line, warnings[i].column);
    }
}

// The text as the spoken forms say it, every byte still at its place in the file.
void applySpoken(LoadedText &loaded, const CliOptions &options, std::vector<SpokenRewrite> &rewrites) {
    std::vector<SpokenHint> hints;
#if defined(VELMORA_CLI_BRIDGE)
    if (options.ssmlInput) hints = sayAsHints(ssml);
#else
    (void)options;
#endif
    SpokenText spoken = applySpokenForms(loaded.text, &loaded.offsets, hints);
    loaded.text = std::move(spoken.text);
    loaded.offsets = std::move(spoken.offsets);
    rewrites = std::move(spoken.rewrites);
}

// The program's own version needs no library; the module's banner follows when it loads.
int printVersion(const CliOptions &options) {
    std::printf("velmora-cli %s (SPDX-License-Identifier: MIT)\n", VELMORA_CLI_VERSION);
    LoadedModule module;
    std::string why;
    if (module.load(options.library, why))
        std::printf("%s", module.api().vers());
    else
        error(std::string("the module cannot be loaded, so its version is unknown; tried:\n") + why);
    return kExitOk;
}

// Runs one text through the module and prints what comes back.
int runText(const CliOptions &options, const ModuleApi &api, const LoadedText &loaded, const LookupTable &lookup,
            bool several, const std::vector<SpokenRewrite> *rewrites) {
    const std::string &text = loaded.text, &name = loaded.name;
    size_t bytes = loaded.streamed ? loaded.streamed->size() : text.size();
    bool quiet = false;
#if defined(VELMORA_CLI_BRIDGE)
    quiet = options.ssmlOutput || options.speakPath == "-";   // standard output has the SSML or the WAV
#endif
    if (!options.json && !quiet)
        std::printf("%s | %s, %s\n", firstLine(api.vers()).c_str(), name.c_str(),
                    counted(long(bytes), "byte", "bytes").c_str());
    else if (options.json && several)
        std::printf("{\"file\":%s,\"bytes\":%s}\n", jsonString(name).c_str(), std::to_string(bytes).c_str());

    HostSettings settings;
    settings.text = &text;
    settings.streamed = loaded.streamed;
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
    if (loaded.streamed) session.input = nullptr, session.fileOffsets = nullptr;
    session.streamed = loaded.streamed;
    session.json = options.json;
    session.verbose = options.verbose;
    session.quiet = quiet;
    session.spoken = rewrites;
#if defined(VELMORA_CLI_BRIDGE)
    std::vector<ReceivedMessage> messages;
    if (bridgeCollects(options)) session.collected = &messages;
    if (!phonemeNotes(options, text, session.annotate)) return kExitFailed;
#endif
    int code = runSession(api, host, session, stdout, stderr);
#if defined(VELMORA_CLI_BRIDGE)
    if (code == kExitOk && bridgeCollects(options)) {
        std::vector<std::string> said;
        for (const Warning &warning : warnings)
            said.push_back(warning.file + ":" + std::to_string(warning.line) + ":" + std::to_string(warning.column) +
                           ": " + warning.what);
        code = finishBridge(options, options.ssmlInput ? &ssml : nullptr, text, name, messages, said, rewrites);
    }
#endif
    return code;
}

// Warnings (or problems) said as they are found: the first few on standard error, every
// warning as a JSON line with --json.
struct Teller {
    Teller(const std::string &name, const char *kind, bool json, FILE *jsonOut = stdout)
        : name(name), kind(kind), json(json), jsonOut(jsonOut), quotedName(jsonString(name)) {}
    const std::string &name;
    const char *kind;   // "warning: ", or "" for problems
    bool json;
    FILE *jsonOut;      // where the JSON lines go
    size_t count = 0;
    std::string quotedName, lastWhat, quotedWhat;

    void say(int line, int column, const std::string &what) {
        const size_t kShown = 20;
        if (count++ < kShown)
            error(name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + kind + what);
        if (!json) return;
        // Many warnings say the same: each is quoted once.
        if (count == 1 || what != lastWhat) quotedWhat = jsonString(lastWhat = what);
        writeJsonWarning(jsonOut, quotedWhat, quotedName, line, column);
    }
    void sayHowManyMore() const {
        if (count > 20) error("... and " + std::to_string(count - 20) + " more");
    }
};

// Text input needs the whole text only for the outputs made after the last message and
// for the spoken forms; otherwise it is read from its file a piece at a time.
bool streams(const CliOptions &options) {
    bool whole = wantsSample(options) || options.ssmlInput || options.printInput || spokenFormsWanted(options);
#if defined(VELMORA_CLI_BRIDGE)
    whole = whole || bridgeCollects(options);
#endif
    return !whole;
}

// The streamed text's file: the named one, or standard input copied to a temporary file, to
// be read more than once. Null with `failed` false when standard input is to be read whole
// after all (no temporary file can be made).
FILE *openStreamed(const std::string &path, const std::string &name, bool &failed) {
    failed = false;
    std::string why;
    FILE *file = nullptr;
    if (path == "-") {
        file = temporaryFile();
        if (file == nullptr) return nullptr;
        if (!spoolInto(stdin, file, why)) {
            std::fclose(file);
            file = nullptr;
        }
    } else {
        file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) why = std::strerror(errno);
    }
    if (file == nullptr) {
        error("cannot read " + name + ": " + why);
        failed = true;
    }
    return file;
}

// Converts the streamed text and says its warnings and problems, as convertText does;
// false when the text cannot be read or converted.
bool scanStreamed(const CliOptions &options, const std::string &name, StreamedText &text, FILE *jsonOut) {
    Teller warned{name, "warning: ", options.json, jsonOut}, refused{name, "", false};
    errno = 0;
    bool read = text.scan([&](std::vector<TextProblem> &found, std::vector<TextProblem> &problems) {
        for (const TextProblem &warning : found) warned.say(warning.line, warning.column, warning.what);
        for (const TextProblem &problem : problems) refused.say(problem.line, problem.column, problem.what);
    });
    if (!read) {
        error("cannot read " + name + ": " + (errno != 0 ? std::strerror(errno) : "read error"));
        return false;
    }
    warned.sayHowManyMore();
    refused.sayHowManyMore();
    warningCount += warned.count;
    return refused.count == 0;
}

// What the module will drop or blank in a streamed text, as reportDrops says it.
void reportStreamedDrops(const CliOptions &options, const std::string &name, StreamedText &text) {
    Teller warned{name, "warning: ", options.json};
    FilePlaces places(text);
    findDrops(text, [&](size_t at, const std::string &what, size_t openWord) {
        std::pair<int, int> place = places.place(at, openWord);
        warned.say(place.first, place.second, what);
    });
    warned.sayHowManyMore();
    warningCount += warned.count;
}

int run(const CliOptions &options) {
    if (options.version) return printVersion(options);
    std::vector<std::string> files = options.files;
    if (files.empty()) files.push_back("");
    LookupTable lookup;
    bool lookupLoaded = options.lookupFile.empty();
    LoadedModule module;
    bool moduleLoaded = false;
    int worst = kExitOk;
    auto loadModule = [&]() {
        if (moduleLoaded) return true;
        std::string why;
        if (!module.load(options.library, why)) {
            error(std::string("cannot load the library; tried:\n") + why +
                  "velmora-cli: give its path with --library or in VELMORA_LIBRARY");
            return false;
        }
        moduleLoaded = true;
        if (options.verbose)
            std::fprintf(stderr, "velmora-cli: library %s\n%s", module.path().c_str(), module.api().vers());
        return true;
    };
    for (const std::string &file : files) {
        if (std::ferror(stdout)) break;
        bool failed = false;
        FILE *streamedFile = nullptr;
        std::string path = file.empty() ? "-" : file, name = path == "-" ? "<stdin>" : path;
        if (streams(options)) streamedFile = openStreamed(path, name, failed);
        if (failed) {
            worst = std::max(worst, kExitFailed);
            continue;
        }
        if (streamedFile != nullptr) {
            StreamedText text(streamedFile, options.encoding, options.unmappable, options.escNotation);
            // The text's JSON warnings wait for the look-up file, whose own come after them
            // and whose errors stop the run with nothing on standard output.
            FILE *waiting = options.json && !lookupLoaded ? temporaryFile() : nullptr;
            bool ok = scanStreamed(options, name, text, waiting ? waiting : stdout);
            size_t lookupWarnings = warnings.size();
            if (ok && !lookupLoaded) {
                if (!loadLookup(options, lookup)) {
                    if (waiting) std::fclose(waiting);
                    std::fclose(streamedFile);
                    return kExitFailed;
                }
                lookupLoaded = true;
            }
            if (waiting) {
                std::string why;
                std::rewind(waiting);
                spoolInto(waiting, stdout, why);   // a failed write shows on stdout at the end
                std::fclose(waiting);
            }
            if (options.json) printJsonWarnings(lookupWarnings);
            warningCount += warnings.size() - lookupWarnings;
            std::vector<Warning>().swap(warnings);
            if (ok) reportStreamedDrops(options, name, text);
            if (ok && !loadModule()) {
                std::fclose(streamedFile);
                return kExitNoLibrary;
            }
            LoadedText loaded;
            loaded.name = name;
            loaded.streamed = &text;
            worst = std::max(worst, ok ? runText(options, module.api(), loaded, lookup, files.size() > 1, nullptr)
                                       : kExitFailed);
            if (text.changed()) {
                // Read more than once, the file must stay as it was.
                error(name + " changed while it was read; the messages may not match it");
                worst = std::max(worst, kExitFailed);
            }
            std::fclose(streamedFile);
            continue;
        }
        size_t warningsBefore = warnings.size();
        LoadedText loaded;
        bool loadedOk = loadInput(options, file, loaded);
        std::vector<SpokenRewrite> rewrites;
        bool spoken = spokenFormsWanted(options);
        if (loadedOk && spoken) applySpoken(loaded, options, rewrites);
        if (loadedOk && options.printInput) {
            std::fwrite(loaded.text.data(), 1, loaded.text.size(), stdout);
            warningCount += warnings.size() - warningsBefore;
            continue;
        }
        if (loadedOk && !lookupLoaded) {
            if (!loadLookup(options, lookup)) return kExitFailed;
            lookupLoaded = true;
        }
        if (loadedOk) reportDrops(loaded);
        if (options.json) printJsonWarnings(warningsBefore);
        warningCount += warnings.size() - warningsBefore;
#if defined(VELMORA_CLI_BRIDGE)
        bool pageLists = !options.htmlPath.empty();
#else
        bool pageLists = false;
#endif
        // Only the page still needs the warnings' texts, and only the file's own bytes their
        // places: a long text with many warnings holds neither for the whole run.
        if (!pageLists) std::vector<Warning>().swap(warnings);
        if (loadedOk && !options.ssmlInput) std::string().swap(loaded.file);
        if (!loadedOk) {
            worst = std::max(worst, kExitFailed);
            continue;
        }
        if (!loadModule()) return kExitNoLibrary;
        worst = std::max(worst, runText(options, module.api(), loaded, lookup, files.size() > 1,
                                        spoken ? &rewrites : nullptr));
    }
    if (worst == kExitOk && options.strict && warningCount != 0) {
        error("--strict: " + counted(long(warningCount), "warning", "warnings"));
        worst = kExitFailed;
    }
    return worst;
}

// Whatever the output form, output that did not reach its place is a failure: a full disk,
// a closed standard output.
int checkedOutput(int code) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return code;
    error(std::string("write error on standard output") + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
    return kExitFailed;
}

// A closed standard output stays unwritable: /dev/null opened for reading takes its place, so
// that every write to it fails, and so that no file the program opens (a page, a sound)
// becomes descriptor 1 and receives the messages.
void keepClosedOutputClosed() {
#if !defined(_WIN32)
    if (fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF) return;
    int placeholder = open("/dev/null", O_RDONLY);
    if (placeholder > STDOUT_FILENO) {
        dup2(placeholder, STDOUT_FILENO);
        close(placeholder);
    }
#endif
}

}  // namespace

int main(int argc, char **argv) {
    keepClosedOutputClosed();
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
        return checkedOutput(kExitOk);
    }
    return checkedOutput(run(options));
}
