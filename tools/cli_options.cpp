// SPDX-License-Identifier: MIT
#include "cli_options.h"

#include <cerrno>
#include <cstdio>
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

bool setEncoding(CliOptions &options, const std::string &value, std::string &error) {
    std::string name = lowerCase(value);
    if (name == "utf-8" || name == "utf8") options.encoding = InputEncoding::Utf8;
    else if (name == "windows-1252" || name == "cp1252" || name == "1252") options.encoding = InputEncoding::Windows1252;
    else {
        error = "unknown encoding '" + value + "' (use utf-8 or windows-1252)";
        return false;
    }
    return true;
}

bool setUnmappable(CliOptions &options, const std::string &value, std::string &error) {
    if (value == "stop") options.unmappable = Unmappable::Stop;
    else if (value == "replace") options.unmappable = Unmappable::Replace;
    else if (value == "translit") options.unmappable = Unmappable::Translit;
    else {
        error = "unknown policy '" + value + "' for --unmappable (use stop, replace or translit)";
        return false;
    }
    return true;
}

bool setReadMode(CliOptions &options, const std::string &value, std::string &error) {
    for (const char *mode : kReadModes)
        if (value == mode) {
            options.readMode = value;
            return true;
        }
    error = "unknown read mode '" + value + "' (use spell, word, sentence or terminator)";
    return false;
}

bool setMask(CliOptions &options, const std::string &value, std::string &error) {
    unsigned long long number = 0;
    if (parseNumber(value, 0, 0x7FFFFFFF, number)) {
        options.hasMask = true;
        options.mask = uint32_t(number);
        return true;
    }
    error = "the tag mask must be a number from 0 to 2147483647 (decimal, or hexadecimal after 0x), not '" + value +
            "'";
    return false;
}

bool setReadSize(CliOptions &options, const std::string &value, std::string &error) {
    unsigned long long number = 0;
    if (parseNumber(value, 1, 1 << 20, number)) {
        options.readSize = int32_t(number);
        return true;
    }
    error = "--read-size takes a number of bytes from 1 to 1048576, not '" + value + "'";
    return false;
}

bool setMaxMessages(CliOptions &options, const std::string &value, std::string &error) {
    unsigned long long number = 0;
    if (parseNumber(value, 1, 1000000000, number)) {
        options.maxMessages = long(number);
        return true;
    }
    error = "--max-messages takes a number from 1 to 1000000000, not '" + value + "'";
    return false;
}

const char kInput[] = "Input";
const char kModule[] = "Module";
const char kOutput[] = "Output";
const char kHostSide[] = "Testing the host side";
const char kGeneral[] = "";
#if defined(VELMORA_CLI_BRIDGE)
const char kBridge[] = "SSML, speech and the report (native builds only)";

bool setInput(CliOptions &options, const std::string &value, std::string &error) {
    if (value == "ssml" || value == "text") {
        options.ssmlInput = value == "ssml";
        return true;
    }
    error = "--input takes text or ssml, not '" + value + "'";
    return false;
}

bool setOutput(CliOptions &options, const std::string &value, std::string &error) {
    if (value == "ssml" || value == "ssml-lines" || value == "messages") {
        options.ssmlOutput = value != "messages";
        options.ssmlLines = value == "ssml-lines";
        return true;
    }
    error = "--output takes messages, ssml or ssml-lines, not '" + value + "'";
    return false;
}

bool setPhonemes(CliOptions &options, const std::string &value, std::string &error) {
    if (value == "espeak-ng" || value == "ipa") {
        options.phonemes = value;
        return true;
    }
    error = "--phonemes takes espeak-ng or ipa, not '" + value + "'";
    return false;
}

bool setSsmlProfile(CliOptions &options, const std::string &value, std::string &error) {
    if (value == "espeak-ng" || value == "generic") {
        options.genericSsml = value == "generic";
        return true;
    }
    error = "--ssml-profile takes espeak-ng or generic, not '" + value + "'";
    return false;
}
#endif

const std::vector<OptionSpec> kOptions = {
    {"--encoding", 'e', "NAME", kInput, "utf-8 (default) or windows-1252", Completion::Choices,
     {"utf-8", "windows-1252"}, setEncoding},
    {"--unmappable", 0, "POLICY", kInput,
     "what becomes of a character that Windows-1252 cannot hold (UTF-8 text\n"
     "is composed, NFC, first): translit (default) writes its nearest\n"
     "Windows-1252 form (accents off, quotes and dashes to their Windows-1252\n"
     "kin; a blank when there is none, a lone accent nothing), replace writes ?,\n"
     "both with a warning giving its line and column; stop refuses the text",
     Completion::Choices, {"stop", "replace", "translit"}, setUnmappable},
    {"--no-esc-notation", 0, nullptr, kInput, "take <ESC> literally", Completion::None, {},
     [](CliOptions &o, const std::string &, std::string &) {
         o.escNotation = false;
         return true;
     }},
    {"--lookup", 'l', "FILE", kInput,
     "answer the module's word look-ups from FILE: one entry per line, the\n"
     "word, a TAB, its replacement (same encoding as the text; empty lines and\n"
     "lines starting with # are skipped)",
     Completion::File, {}, [](CliOptions &o, const std::string &v, std::string &) {
         o.lookupFile = v;
         return true;
     }},
    {"--sample", 0, nullptr, kInput, "run on the bundled Spanish sample", Completion::None, {},
     [](CliOptions &o, const std::string &, std::string &) { return o.sample = true; }},
    {"--print-input", 0, nullptr, kInput, "write the bytes the module would read (Windows-1252) and stop",
     Completion::None, {}, [](CliOptions &o, const std::string &, std::string &) { return o.printInput = true; }},

    {"--read-mode", 'r', "MODE", kModule,
     "spell, word, sentence or terminator (sends set readmode MODE; see\n"
     "Read modes below)",
     Completion::Choices, {"spell", "word", "sentence", "terminator"}, setReadMode},
    {"--mask", 'm', "N", kModule,
     "tag mask, decimal or 0x hexadecimal (sends Ms N); 0xFFFF lets word-run\n"
     "tags through, 0 leaves only the summary",
     Completion::None, {}, setMask},
    {"--library", 0, "PATH", kModule,
     "the library to load; default $VELMORA_LIBRARY, then the one beside this\n"
     "program, then the system's search",
     Completion::File, {}, [](CliOptions &o, const std::string &v, std::string &) {
         o.library = v;
         return true;
     }},

    {"--json", 'j', nullptr, kOutput,
     "one JSON object per message and line, for scripts, and one per\n"
     "warning (the schema is velmora-cli.schema.json among the documentation)",
     Completion::None, {}, [](CliOptions &o, const std::string &, std::string &) { return o.json = true; }},
    {"--verbose", 'v', nullptr, kOutput,
     "the module's banner, and the host's memory and leak count at the end\n"
     "(on standard error)",
     Completion::None, {}, [](CliOptions &o, const std::string &, std::string &) { return o.verbose = true; }},
    {"--strict", 0, nullptr, kOutput, "exit with status 1 when there was any warning, after the whole run",
     Completion::None, {}, [](CliOptions &o, const std::string &, std::string &) { return o.strict = true; }},
    {"--spoken", 0, nullptr, kOutput,
     "say abbreviations, symbols, units and numbers as Spanish words before\n"
     "the module reads the text (pág. página, 25 € veinticinco euros, 9:30\n"
     "nueve y media, Felipe II Felipe segundo); each message lists its\n"
     "rewritten words with both forms. On by default for SSML out, speech\n"
     "and the page",
     Completion::None, {}, [](CliOptions &o, const std::string &, std::string &) {
         o.spoken = 1;
         return true;
     }},
    {"--no-spoken", 0, nullptr, kOutput, "leave the text as written, also for SSML, speech and the page",
     Completion::None, {}, [](CliOptions &o, const std::string &, std::string &) {
         o.spoken = 0;
         return true;
     }},
    {"--trace-lookups", 0, nullptr, kOutput, "every word look-up and its answer (on standard error)",
     Completion::None, {}, [](CliOptions &o, const std::string &, std::string &) { return o.traceLookups = true; }},

    {"--read-size", 0, "N", kHostSide, "hand the module at most N bytes per input read", Completion::None, {},
     setReadSize},
    {"--pause", 0, nullptr, kHostSide, "answer \"no text for now\" before every input read", Completion::None, {},
     [](CliOptions &o, const std::string &, std::string &) { return o.pause = true; }},
    {"--host-buffers", 0, nullptr, kHostSide,
     "pass the host's own message buffers instead of letting the module\n"
     "supply them",
     Completion::None, {}, [](CliOptions &o, const std::string &, std::string &) { return o.hostBuffers = true; }},
    {"--max-messages", 0, "N", kHostSide, "stop after N messages (default: no limit)", Completion::None, {},
     setMaxMessages},

#if defined(VELMORA_CLI_BRIDGE)
    {"--input", 0, "FORMAT", kBridge,
     "text (default), or ssml: FILE is an SSML 1.1 document, which becomes\n"
     "the module's text with control codes; warnings with line and column,\n"
     "and the bookmark names, on standard error; the tags' file spans are\n"
     "in the document",
     Completion::Choices, {"text", "ssml"}, setInput},
    {"--output", 0, "FORMAT", kBridge,
     "messages (default); ssml: the text as one SSML document, each chunk a\n"
     "sentence (s), or a paragraph (p) where a blank line ended it; or\n"
     "ssml-lines: each chunk as an SSML document of its own, one per line",
     Completion::Choices, {"messages", "ssml", "ssml-lines"}, setOutput},
    {"--ssml-profile", 0, "ENGINE", kBridge,
     "the engine SSML out is for: espeak-ng (default; the forms espeak-ng\n"
     "honours, a beep as a break of its length) or generic (SSML 1.1 as the\n"
     "standard means it, a beep as <audio>)",
     Completion::Choices, {"espeak-ng", "generic"}, setSsmlProfile},
    {"--speak", 0, "FILE", kBridge,
     "speak the chunks through espeak-ng (voice es) into the WAV file FILE\n"
     "(- for standard output, the bookmarks then on standard error) and print\n"
     "the time of every bookmark in it",
     Completion::File, {}, [](CliOptions &o, const std::string &v, std::string &) {
         o.speakPath = v;
         return true;
     }},
    {"--phonemes", 0, "KIND", kBridge,
     "each chunk as espeak-ng will say it, in espeak-ng's phoneme names\n"
     "(espeak-ng, as espeak-ng -x shows them) or in IPA (ipa): under each\n"
     "chunk's message, in --json and on the page",
     Completion::Choices, {"espeak-ng", "ipa"}, setPhonemes},
    {"--html", 0, "FILE", kBridge,
     "write a page to FILE that shows the text cut into its chunks, each with\n"
     "why it ended, and every tag at its place (one file, nothing outside it)",
     Completion::File, {}, [](CliOptions &o, const std::string &v, std::string &) {
         o.htmlPath = v;
         return true;
     }},
#endif

    {"--help", 'h', nullptr, kGeneral, "this text", Completion::None, {},
     [](CliOptions &o, const std::string &, std::string &) { return o.help = true; }},
    {"--version", 'V', nullptr, kGeneral, "the program's version, and the module's banner when the library\n"
     "can be loaded", Completion::None, {},
     [](CliOptions &o, const std::string &, std::string &) { return o.version = true; }},
};

const std::vector<HelpSection> kSections = {
    {"Read modes",
     "  spell       one character per chunk (one spelled character inside a\n"
     "              <ESC>\\Spell=on\\ stretch, an alternate or verbatim region whole)\n"
     "  word        one word per chunk\n"
     "  sentence    one sentence per chunk, the default: a sentence ends at . ! or ?\n"
     "              before a blank or line end and a capital letter, an opening quote,\n"
     "              ¿ or ¡; at : or ; before a blank and a digit; and at a blank line.\n"
     "              A word of the abbreviation list (Sr., pág., etc.) ends none.\n"
     "  terminator  cuts chunks as sentence does; the text is scanned for line ends\n"
     "              only after an <ESC>M3 in the text, or after a reset while this mode\n"
     "              is set: from there on every line end (or run of them) ends a chunk\n"
     "              and the marks end nothing. --read-mode terminator alone therefore\n"
     "              gives sentence chunks.\n"
     "In every mode a chunk also ends before a code that cuts (speaker, S value, wait,\n"
     "style, read mode; beeps, tones, names and resets are chunks of their own), at a\n"
     "flush code <ESC>E, and where it grows too long: after a comma or colon, else after\n"
     "a blank, at about 480 letters or 38 digits.\n"},
    {"Chunk ends",
     "Each chunk says why it ended, as far as the host can tell from the text around it:\n"
     "  sentence end   a sentence mark ends it\n"
     "  blank line     an empty line follows\n"
     "  read mode      spell or word read mode, or a line end in terminator mode\n"
     "  code           a code that cuts follows, the chunk is such a code, or <ESC>E\n"
     "  length limit   the chunk would have grown too long\n"
     "  end of text    nothing but blanks follows\n"},
    {"Warnings",
     "On standard error, with the line and column of the file: characters that\n"
     "Windows-1252 cannot hold and what they became, words longer than 256 bytes (the\n"
     "module drops them), characters that code page 437 cannot show (the engine\n"
     "gets a look-alike or a blank), and control bytes the module leaves out (NUL,\n"
     "TAB and the others: the words around them join). With --json each warning is\n"
     "also a line of its own; with --strict any warning makes the exit status 1.\n"},
    {"Exit status",
     "0 done, 1 the text or the module failed, the output could not be written\n"
     "(write error), or --strict and a warning, 2 bad command line, 3 the library\n"
     "could not be loaded. With several files each is run in turn, with its own\n"
     "header, and the status is the worst of them.\n"},
};

const OptionSpec *findOption(const std::string &name) {
    for (const OptionSpec &option : kOptions) {
        if (name == option.longName) return &option;
        if (option.shortName != 0 && name.size() == 2 && name[0] == '-' && name[1] == option.shortName)
            return &option;
    }
    return nullptr;
}

bool addFile(const std::string &file, CliOptions &options, std::string &error) {
    if (file.empty()) {
        error = "the file name is empty";
        return false;
    }
    options.files.push_back(file);
    return true;
}

// "  -e, --encoding NAME" for --help.
std::string spellings(const OptionSpec &option) {
    std::string out = option.shortName ? std::string("-") + option.shortName + ", " : "    ";
    out += option.longName;
    if (option.valueName) out += std::string(" ") + option.valueName;
    return out;
}

// Columns a UTF-8 text takes: one per character.
size_t columns(const std::string &text) {
    size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// `text` filled into lines of at most `width` columns, every line after the first indented
// by `indent` spaces; the line breaks written in the table count as blanks.
std::string indented(const std::string &text, size_t indent, size_t width) {
    std::string out, word;
    size_t used = 0;
    auto place = [&]() {
        if (word.empty()) return;
        if (used > 0 && used + 1 + columns(word) > width) {
            out += "\n" + std::string(indent, ' ');
            used = 0;
        } else if (used > 0) {
            out += ' ';
            used++;
        }
        out += word;
        used += columns(word);
        word.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == '\n') place();
        else word += c;
    }
    place();
    return out;
}

// roff: backslashes and minus signs escaped, a line that starts with a dot or quote guarded,
// and every character beyond ASCII written as \[uXXXX], so that troff reads the page
// whatever encoding it expects.
std::string roff(const std::string &text) {
    std::string out;
    bool lineStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        unsigned char byte = static_cast<unsigned char>(c);
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (byte >= 0xC0) {
            size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            unsigned long codePoint = byte & (0x3F >> (length - 1));
            for (size_t k = 1; k < length && i + 1 < text.size(); ++k)
                codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\[u%04lX]", codePoint);
            out += escaped;
        } else {
            out += c;
        }
        lineStart = c == '\n';
    }
    return out;
}

// Preformatted help text as man(7) paragraphs that troff fills to the reader's width: a
// line "  term   description" and the lines indented under it become a tagged paragraph,
// other lines running prose, a blank line a new paragraph. The text opens a section, which
// starts a paragraph by itself.
std::string manText(const std::string &text) {
    std::string out, term, body;
    bool entry = false;
    auto flush = [&]() {
        if (entry) out += ".TP\n" + roff(term) + "\n";
        else if (!body.empty() && !out.empty()) out += ".PP\n";
        if (!body.empty()) out += roff(body);
        term.clear();
        body.clear();
        entry = false;
    };
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos) {
            flush();
            continue;
        }
        size_t gap = line.find("  ", indent);
        if (indent > 0 && gap != std::string::npos && line.find_first_not_of(' ', gap) != std::string::npos &&
            (!entry || indent < 4)) {
            flush();
            entry = true;
            term = line.substr(indent, gap - indent);
            body = line.substr(line.find_first_not_of(' ', gap)) + "\n";
        } else if (indent > 0 && entry) {
            body += line.substr(indent) + "\n";
        } else {
            if (entry || indent > 0) flush();
            body += line.substr(indent) + "\n";
        }
    }
    flush();
    return out;
}

// Every text line of a page at most `width` columns: in filled text a line end is a blank,
// so a long line is broken at its last blank that fits.
std::string withinColumns(const std::string &page, size_t width) {
    std::string out;
    size_t at = 0;
    while (at < page.size()) {
        size_t end = page.find('\n', at);
        if (end == std::string::npos) end = page.size();
        std::string line = page.substr(at, end - at);
        at = end + 1;
        while (line.size() > width && line[0] != '.') {
            size_t cut = line.rfind(' ', width);
            if (cut == std::string::npos || cut == 0) break;
            out += line.substr(0, cut) + "\n";
            line = line.substr(cut + 1);
            if (!line.empty() && (line[0] == '.' || line[0] == '\'')) line = "\\&" + line;
        }
        out += line + "\n";
    }
    return out;
}

std::string upperCase(std::string text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// One option and its value: from `inlineValue` when the spelling carried one (--name=value,
// or the rest of a bundle of short options), else from the next word.
bool applyOption(const OptionSpec &option, const std::string &name, const std::string *inlineValue, int argc,
                 const char *const *argv, int &i, CliOptions &options, std::string &error) {
    std::string value;
    if (option.valueName == nullptr && inlineValue != nullptr) {
        error = "option " + name + " takes no value";
        return false;
    }
    if (inlineValue != nullptr) {
        value = *inlineValue;
    } else if (option.valueName != nullptr) {
        if (i + 1 >= argc || argv[i + 1] == nullptr) {
            error = "option " + name + " needs a value";
            return false;
        }
        value = argv[++i];
    }
    return option.apply(options, value, error);
}

// A bundle of short options, as getopt reads one: "-jv" is -j -v, and the rest of the word
// after an option that takes a value is that value ("-rword").
bool applyShortOptions(const std::string &argument, int argc, const char *const *argv, int &i, CliOptions &options,
                       std::string &error) {
    for (size_t at = 1; at < argument.size(); ++at) {
        std::string name = std::string("-") + argument[at];
        const OptionSpec *option = findOption(name);
        if (option == nullptr) {
            error = "unknown option '" + name + "'";
            return false;
        }
        if (option->valueName != nullptr && at + 1 < argument.size()) {
            std::string value = argument.substr(at + 1);
            return applyOption(*option, name, &value, argc, argv, i, options, error);
        }
        if (!applyOption(*option, name, nullptr, argc, argv, i, options, error)) return false;
    }
    return true;
}

}  // namespace

const std::vector<OptionSpec> &optionTable() { return kOptions; }

namespace {

std::string manEnvironmentAndFiles() {
    return ".SH ENVIRONMENT\n.TP\n.B VELMORA_LIBRARY\nthe library to load when \\fB\\-\\-library\\fR is not given\n"
           ".SH FILES\nPaths from the directory that holds the program:\n"
           ".TP\n\\fIlibvelmora.so.2\\fR, \\fI../lib/libvelmora.so.2\\fR\n"
           "the library loaded when neither \\fB\\-\\-library\\fR nor \\fBVELMORA_LIBRARY\\fR names one\n"
           "(\\fIVELMORA.DLL\\fR beside \\fIvelmora\\-cli.exe\\fR on Windows)\n"
           ".TP\n\\fIsamples/muestra.txt\\fR, \\fI../share/velmora/samples/muestra.txt\\fR\n"
           "the Spanish sample that \\fB\\-\\-sample\\fR reads\n"
           ".TP\n.I ../share/bash\\-completion/completions/velmora\\-cli\n"
           "the bash completion\n"
           ".TP\n.I ../share/doc/velmora/\n"
           "the documents, and \\fIdocs/velmora\\-cli.schema.json\\fR, the schema of \\fB\\-\\-json\\fR\n";
}

}  // namespace
const std::vector<HelpSection> &helpSections() { return kSections; }

const char *programDescription() {
    return "Runs the Velmora module on a text and prints every message it returns: the chunk\n"
           "(code page 437 shown in UTF-8, the engine's control sequences as ⟨alt⟩, ⟨quote⟩,\n"
           "⟨spell⟩ and so on), why it ended, its attribute bytes and its tags, decoded.\n"
           "Without FILE, or with FILE -, it reads standard input; run from a terminal with\n"
           "nothing piped in and no FILE, it shows the bundled Spanish sample. Several\n"
           "files are run one after the other, each with its own header.\n"
           "\n"
           "A text is read a piece at a time, so memory does not grow with its length;\n"
           "standard input is first copied to a temporary file (the warnings and the byte\n"
           "count come before the messages). The spoken forms, --print-input, SSML input\n"
           "and the outputs made after the last message (SSML, speech, the page, the\n"
           "phonemes) hold the whole text.\n"
           "\n"
           "In the text, <ESC> stands for the ESC byte (0x1B) and <<ESC> for the five\n"
           "characters <ESC> themselves, in any letter case (<esc>, <<Esc>), so control\n"
           "codes can be written in a plain file:\n"
           "  <ESC>R7              rate 7\n"
           "  <ESC>\\Rate=5\\        the same as a tag\n"
           "  <ESC>/+ ... <ESC>/+  a verbatim region\n";
}

bool parseOptions(int argc, const char *const *argv, CliOptions &options, std::string &error) {
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i] ? argv[i] : "";
        if (onlyFiles || argument == "-" || argument.empty() || argument[0] != '-') {
            if (!addFile(argument, options, error)) return false;
            continue;
        }
        if (argument == "--") {
            onlyFiles = true;
            continue;
        }
        if (argument.compare(0, 2, "--") != 0) {
            if (!applyShortOptions(argument, argc, argv, i, options, error)) return false;
            continue;
        }
        size_t equals = argument.find('=');
        std::string name = argument.substr(0, equals);
        std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
        const OptionSpec *option = findOption(name);
        if (option == nullptr) {
            error = "unknown option '" + name + "'";
            return false;
        }
        if (!applyOption(*option, name, equals == std::string::npos ? nullptr : &value, argc, argv, i, options, error))
            return false;
    }
    if (options.sample && !options.files.empty()) {
        error = "--sample reads the bundled sample; it takes no text file ('" + options.files[0] + "')";
        return false;
    }
#if defined(VELMORA_CLI_BRIDGE)
    if (options.files.size() > 1 && (options.ssmlOutput || !options.speakPath.empty() || !options.htmlPath.empty())) {
        error = "--output ssml, --speak and --html take one text file, not " + std::to_string(options.files.size());
        return false;
    }
    if (options.speakPath == "-" && options.ssmlOutput) {
        error = "--speak - and --output ssml would both write to standard output";
        return false;
    }
#endif
    return true;
}

std::string usageText() {
    const size_t kColumn = 25, kWidth = 79;
    std::string out = "Usage: velmora-cli [options] [FILE]...\n\n";
    out += programDescription();
    const char *group = nullptr;
    for (const OptionSpec &option : kOptions) {
        if (group == nullptr || std::strcmp(group, option.group) != 0) {
            group = option.group;
            out += *group ? std::string("\n") + group + ":\n" : "\n";
        }
        std::string left = "  " + spellings(option);
        left += left.size() + 2 <= kColumn ? std::string(kColumn - left.size(), ' ') : "\n" + std::string(kColumn, ' ');
        out += left + indented(option.help, kColumn, kWidth - kColumn) + "\n";
    }
    for (const HelpSection &section : kSections) out += std::string("\n") + section.title + ":\n" + section.text;
    return out;
}

std::string manPage(const std::string &version, const std::string &date, const std::string &bugReports) {
    std::string out = ".\\\" Written by the build from velmora-cli's option table; do not edit.\n";
    out += ".TH VELMORA\\-CLI 1 \"" + date + "\" \"velmora " + version + "\" \"User Commands\"\n";
    out += ".SH NAME\nvelmora\\-cli \\- run the Velmora Spanish text pre\\-processor on a text\n";
    out += ".SH SYNOPSIS\n.B velmora\\-cli\n[\\fIoptions\\fR] [\\fIFILE\\fR]...\n";
    out += ".SH DESCRIPTION\n" + manText(programDescription());
    out += ".SH OPTIONS\n";
    const char *group = nullptr;
    for (const OptionSpec &option : kOptions) {
        if (group == nullptr || std::strcmp(group, option.group) != 0) {
            group = option.group;
            out += std::string(".SS ") + (*group ? group : "General") + "\n";
        }
        out += ".TP\n";
        if (option.shortName) out += std::string("\\fB\\-") + option.shortName + "\\fR, ";
        out += "\\fB" + roff(option.longName) + "\\fR";
        if (option.valueName) out += std::string(" \\fI") + option.valueName + "\\fR";
        out += "\n" + roff(option.help) + "\n";
    }
    // In the order of man(7): the environment and the files before the exit status.
    for (const HelpSection &section : kSections) {
        if (std::strcmp(section.title, "Exit status") == 0) out += manEnvironmentAndFiles();
        out += ".SH " + upperCase(section.title) + "\n" + manText(section.text);
    }
    out += ".SH EXAMPLES\n"
           "The bundled Spanish sample, then a file in word read mode with every tag type:\n"
           ".PP\n.RS 4\n.nf\nvelmora\\-cli \\-\\-sample\n"
           "velmora\\-cli texto.txt \\-\\-read\\-mode word \\-\\-mask 65535\n.fi\n.RE\n"
           ".PP\nPiped text, as JSON lines for a script, and a faster rate written by hand:\n"
           ".PP\n.RS 4\n.nf\necho \"Hola. Adi\\[u00F3]s.\" | velmora\\-cli \\-\\-json\n"
           "echo \"Hola <ESC>R7mundo.\" | velmora\\-cli\n.fi\n.RE\n"
           ".PP\nA text in Windows\\-1252, or in another encoding through iconv:\n"
           ".PP\n.RS 4\n.nf\nvelmora\\-cli \\-\\-encoding cp1252 texto.txt\n"
           "iconv \\-f ISO\\-8859\\-15 \\-t UTF\\-8 texto.txt | velmora\\-cli\n.fi\n.RE\n";
    out += ".SH SEE ALSO\n.BR espeak\\-ng (1),\n.BR iconv (1)\n"
           ".PP\nThe integration guide, the control\\-code reference and the SSML guide in\n"
           ".IR share/doc/velmora/docs/ .\n";
    if (!bugReports.empty())
        out += ".SH BUGS\nReport faults at \\fI" + roff(bugReports) + "\\fR,\n"
               "with the output of \\fBvelmora\\-cli \\-\\-version\\fR and a text that shows them.\n";
    out += ".SH COPYRIGHT\nCopyright (c) 2027 The Velmora developers.\n"
           "MIT License: free to use, copy and ship; no warranty.\n";
    return withinColumns(out, 80);
}

std::string bashCompletion() {
    std::string all, files, choices, values;
    for (const OptionSpec &option : kOptions) {
        std::string names = option.longName;
        if (option.shortName) names = std::string("-") + option.shortName + "|" + names;
        all += std::string(all.empty() ? "" : " ") + option.longName;
        if (option.shortName) all += std::string(" -") + option.shortName;
        if (option.valueName == nullptr) continue;
        if (option.completion == Completion::File) {
            files += std::string(files.empty() ? "" : "|") + names;
        } else if (option.completion == Completion::Choices) {
            std::string words;
            for (const char *choice : option.choices) words += std::string(words.empty() ? "" : " ") + choice;
            choices += "        " + names + ") COMPREPLY=($(compgen -W \"" + words + "\" -- \"$cur\")); return ;;\n";
        } else {
            values += std::string(values.empty() ? "" : "|") + names;
        }
    }
    std::string out = "# bash completion for velmora-cli; written by the build from its option table.\n"
                      "_velmora_cli() {\n"
                      "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                      "    case $prev in\n";
    out += choices;
    if (!files.empty()) out += "        " + files + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    if (!values.empty()) out += "        " + values + ") COMPREPLY=(); return ;;\n";
    out += "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"" + all + "\" -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -F _velmora_cli velmora-cli\n";
    return out;
}
