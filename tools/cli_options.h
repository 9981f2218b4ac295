/* SPDX-License-Identifier: MIT */
// The command line of velmora-cli. One table lists every option; --help, the manual page and
// the bash completion are all written from it, so they cannot drift apart. Parsing never
// exits or throws: a bad option comes back as a message for the user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli_text.h"

struct CliOptions {
    std::vector<std::string> files;             // in order; none: standard input, or the sample from a terminal; "-": standard input
    bool sample = false;                        // --sample: the bundled sample whatever standard input is
    InputEncoding encoding = InputEncoding::Utf8;
    Unmappable unmappable = Unmappable::Translit;
    bool escNotation = true;                    // <ESC> in the text stands for the byte ESC
    std::string readMode;                       // empty: the module's default (sentence)
    bool hasMask = false;
    uint32_t mask = 0;
    std::string lookupFile;
    std::string library;                        // empty: $VELMORA_LIBRARY, then beside the program
    bool json = false;
    bool verbose = false;
    bool traceLookups = false;
    bool printInput = false;
    bool hostBuffers = false;
    bool pause = false;
    int32_t readSize = 0;                       // bytes per input read; 0: as many as there is room for
    long maxMessages = 0;                       // 0: no limit
    bool help = false;
    bool version = false;
    bool strict = false;                        // --strict: any warning makes the exit status 1
    int spoken = -1;                            // spoken forms: 1 --spoken, 0 --no-spoken, -1 with SSML, speech and the page
    // The bridge's options, in native builds only (VELMORA_CLI_BRIDGE).
    bool ssmlInput = false;                     // --input ssml
    bool ssmlOutput = false;                    // --output ssml or ssml-lines
    bool ssmlLines = false;                     // --output ssml-lines: one document per chunk and line
    bool genericSsml = false;                   // --ssml-profile generic (default espeak-ng)
    std::string speakPath;                      // --speak FILE; "-": standard output
    std::string htmlPath;                       // --html FILE
    std::string phonemes;                       // --phonemes espeak-ng|ipa; empty: none
};

// Exit codes of the program.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;      // the text could not be read or converted, or the module failed
constexpr int kExitUsage = 2;       // the command line is wrong
constexpr int kExitNoLibrary = 3;   // the library could not be loaded

// What the shell may complete after an option.
enum class Completion { None, File, Choices };

// One option of the table. A new option is one more entry in cli_options.cpp: its spellings,
// its text, and the function that applies it.
struct OptionSpec {
    const char *longName;                   // "--read-mode"
    char shortName;                         // 'r', or 0 when there is none
    const char *valueName;                  // "MODE", or null for an option without a value
    const char *group;                      // the heading it is listed under
    const char *help;                       // what it does; lines end with \n, none at the end
    Completion completion;
    std::vector<const char *> choices;      // the values the shell offers, for Completion::Choices
    // Applies the option; `value` is empty for an option without one. False with `error` set
    // when the value is wrong.
    bool (*apply)(CliOptions &options, const std::string &value, std::string &error);
};

// Every option, in the order --help lists them.
const std::vector<OptionSpec> &optionTable();

// A part of the documentation beside the options: --help and the manual page print it after
// them, under its title.
struct HelpSection {
    const char *title;
    const char *text;   // lines end with \n
};
const std::vector<HelpSection> &helpSections();

// The first paragraph: what the program does.
const char *programDescription();

// Fills `options` from the command line; false with `error` set when it is wrong.
bool parseOptions(int argc, const char *const *argv, CliOptions &options, std::string &error);

// The text of --help.
std::string usageText();
// The manual page velmora-cli(1), in roff, with the given version in its footer.
// `date` is the release's (CHANGELOG.md), `bugReports` where faults are reported; the page
// has no line wider than 80 columns.
std::string manPage(const std::string &version, const std::string &date = "", const std::string &bugReports = "");
// A bash completion script for velmora-cli.
std::string bashCompletion();
