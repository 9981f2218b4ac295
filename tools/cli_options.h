// The command line of velmora-cli. Parsing never exits or throws: a bad option comes back
// as a message for the user.
#pragma once

#include <cstdint>
#include <string>

#include "cli_text.h"

struct CliOptions {
    std::string file;                           // empty: the bundled sample; "-": standard input
    InputEncoding encoding = InputEncoding::Utf8;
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
    long maxMessages = 100000;
    bool help = false;
    bool version = false;
};

// Exit codes of the program.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;      // the text could not be read or converted, or the module failed
constexpr int kExitUsage = 2;       // the command line is wrong
constexpr int kExitNoLibrary = 3;   // the library could not be loaded

// Fills `options` from the command line; false with `error` set when it is wrong.
bool parseOptions(int argc, const char *const *argv, CliOptions &options, std::string &error);

// The text of --help.
std::string usageText();
