#include "cli_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const char *const kReadModes[] = {"spell", "word", "sentence", "terminator"};

std::string lowerCase(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// A whole number in decimal or, with 0x in front, hexadecimal, from `low` to `high`.
bool parseNumber(const std::string &text, unsigned long long low, unsigned long long high,
                 unsigned long long &value) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char *digits = text.c_str() + (hex ? 2 : 0);
    char *end = nullptr;
    errno = 0;
    value = std::strtoull(digits, &end, hex ? 16 : 10);
    return errno == 0 && end != digits && *end == '\0' && value >= low && value <= high;
}

bool parseEncoding(const std::string &text, InputEncoding &encoding) {
    std::string name = lowerCase(text);
    if (name == "utf-8" || name == "utf8") encoding = InputEncoding::Utf8;
    else if (name == "windows-1252" || name == "cp1252" || name == "1252") encoding = InputEncoding::Windows1252;
    else return false;
    return true;
}

bool isReadMode(const std::string &name) {
    for (const char *mode : kReadModes)
        if (name == mode) return true;
    return false;
}

// The options that take a value, long and short spellings.
bool takesValue(const std::string &name) {
    static const char *const kWithValue[] = {"--encoding", "-e",      "--read-mode", "-r",       "--mask",
                                             "-m",         "--lookup", "-l",         "--library", "--read-size",
                                             "--max-messages"};
    for (const char *option : kWithValue)
        if (name == option) return true;
    return false;
}

bool applyValue(const std::string &name, const std::string &value, CliOptions &options, std::string &error) {
    unsigned long long number = 0;
    if (name == "--encoding" || name == "-e") {
        if (parseEncoding(value, options.encoding)) return true;
        error = "unknown encoding '" + value + "' (use utf-8 or windows-1252)";
    } else if (name == "--read-mode" || name == "-r") {
        if (isReadMode(value)) {
            options.readMode = value;
            return true;
        }
        error = "unknown read mode '" + value + "' (use spell, word, sentence or terminator)";
    } else if (name == "--mask" || name == "-m") {
        if (parseNumber(value, 0, 0x7FFFFFFF, number)) {
            options.hasMask = true;
            options.mask = uint32_t(number);
            return true;
        }
        error = "the tag mask must be a number from 0 to 2147483647 (decimal, or hexadecimal after 0x), not '" +
                value + "'";
    } else if (name == "--lookup" || name == "-l") {
        options.lookupFile = value;
        return true;
    } else if (name == "--library") {
        options.library = value;
        return true;
    } else if (name == "--read-size") {
        if (parseNumber(value, 1, 1 << 20, number)) {
            options.readSize = int32_t(number);
            return true;
        }
        error = "--read-size takes a number of bytes from 1 to 1048576, not '" + value + "'";
    } else if (name == "--max-messages") {
        if (parseNumber(value, 1, 100000000, number)) {
            options.maxMessages = long(number);
            return true;
        }
        error = "--max-messages takes a number from 1 to 100000000, not '" + value + "'";
    }
    return false;
}

bool applyFlag(const std::string &name, CliOptions &options) {
    if (name == "--help" || name == "-h") options.help = true;
    else if (name == "--version") options.version = true;
    else if (name == "--json" || name == "-j") options.json = true;
    else if (name == "--verbose" || name == "-v") options.verbose = true;
    else if (name == "--trace-lookups") options.traceLookups = true;
    else if (name == "--print-input") options.printInput = true;
    else if (name == "--host-buffers") options.hostBuffers = true;
    else if (name == "--pause") options.pause = true;
    else if (name == "--no-esc-notation") options.escNotation = false;
    else return false;
    return true;
}

bool setFile(const std::string &file, CliOptions &options, bool &haveFile, std::string &error) {
    if (haveFile) {
        error = "only one text file can be given ('" + options.file + "' and '" + file + "')";
        return false;
    }
    if (file.empty()) {
        error = "the file name is empty";
        return false;
    }
    options.file = file;
    haveFile = true;
    return true;
}

}  // namespace

bool parseOptions(int argc, const char *const *argv, CliOptions &options, std::string &error) {
    bool haveFile = false, onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i] ? argv[i] : "";
        if (onlyFiles || argument == "-" || argument.empty() || argument[0] != '-') {
            if (!setFile(argument, options, haveFile, error)) return false;
            continue;
        }
        if (argument == "--") {
            onlyFiles = true;
            continue;
        }
        std::string name = argument, value;
        bool inlineValue = false;
        size_t equals = argument.find('=');
        if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            inlineValue = true;
        }
        if (takesValue(name)) {
            if (!inlineValue) {
                if (i + 1 >= argc || argv[i + 1] == nullptr) {
                    error = "option " + name + " needs a value";
                    return false;
                }
                value = argv[++i];
            }
            if (!applyValue(name, value, options, error)) return false;
        } else if (inlineValue) {
            CliOptions scratch;
            error = applyFlag(name, scratch) ? "option " + name + " takes no value" : "unknown option '" + name + "'";
            return false;
        } else if (!applyFlag(name, options)) {
            error = "unknown option '" + argument + "'";
            return false;
        }
    }
    return true;
}

std::string usageText() {
    return "Usage: velmora-cli [options] [FILE]\n"
           "\n"
           "Runs the Velmora module on a text and prints every message it returns: the chunk\n"
           "(code page 437 shown in UTF-8, the engine's control sequences as ⟨alt⟩, ⟨quote⟩,\n"
           "⟨spell⟩ and so on), its attribute bytes and its tags, decoded.\n"
           "Without FILE it runs on the bundled Spanish sample; FILE - reads standard input.\n"
           "\n"
           "In the text, <ESC> stands for the ESC byte (0x1B) and <<ESC> for the five characters\n"
           "<ESC> themselves, so control codes can be written in a plain file:\n"
           "  <ESC>R7 rate 7    <ESC>\\Rate=5\\ the same as a tag    <ESC>/+ ... <ESC>/+ verbatim\n"
           "\n"
           "Input:\n"
           "  -e, --encoding NAME    utf-8 (default) or windows-1252; a character that\n"
           "                         Windows-1252 cannot hold stops the run with its line and column\n"
           "      --no-esc-notation  take <ESC> literally\n"
           "  -l, --lookup FILE      answer the module's word look-ups from FILE: one entry per\n"
           "                         line, the word, a TAB, its replacement (same encoding as the\n"
           "                         text; empty lines and lines starting with # are skipped)\n"
           "      --print-input      write the bytes the module would read (Windows-1252) and stop\n"
           "\n"
           "Module:\n"
           "  -r, --read-mode MODE   spell, word, sentence or terminator (sends set readmode MODE)\n"
           "  -m, --mask N           tag mask, decimal or 0x hexadecimal (sends Ms N); 0xFFFF\n"
           "                         lets word-run tags through, 0 leaves only the summary\n"
           "      --library PATH     the library to load; default $VELMORA_LIBRARY, then the one\n"
           "                         beside this program, then the system's search\n"
           "\n"
           "Output:\n"
           "  -j, --json             one JSON object per message and line, for scripts\n"
           "  -v, --verbose          the module's banner, and the host's memory and leak count\n"
           "                         at the end (on standard error)\n"
           "      --trace-lookups    every word look-up and its answer (on standard error)\n"
           "\n"
           "Testing the host side:\n"
           "      --read-size N      hand the module at most N bytes per input read\n"
           "      --pause            answer \"no text for now\" before every input read\n"
           "      --host-buffers     pass the host's own message buffers instead of letting\n"
           "                         the module supply them\n"
           "      --max-messages N   stop after N messages (default 100000)\n"
           "\n"
           "  -h, --help             this text\n"
           "      --version          the program's version and the module's banner\n"
           "\n"
           "Exit status: 0 done, 1 the text or the module failed, 2 bad command line,\n"
           "3 the library could not be loaded.\n";
}
