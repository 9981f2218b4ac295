// SPDX-License-Identifier: MIT
// velmora-cli's command line: every option, and a clear message for every mistake.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_options.h"

namespace {

// Feeds word lists to parseOptions as if typed in a shell, then checks either the fields it filled
// in or the error text. parse puts the program name in front, so the lists hold just what a user
// would type. Accepted command lines come first, then refused ones, matched by a fragment of their
// message. The last tests compare the help text, manual page and shell completion with the shared
// option table.
bool parse(std::vector<std::string> words, CliOptions &options, std::string &error) {
    std::vector<const char *> argv = {"velmora-cli"};
    // The pointers refer to parse's own copy of the words and end with the call. No null pointer
    // closes the list, so the count is what bounds it.
    for (const std::string &word : words) argv.push_back(word.c_str());
    return parseOptions(int(argv.size()), argv.data(), options, error);
}

TEST(CommandLine, TakesEveryOptionInBothSpellings) {
    CliOptions options;
    std::string error;
    // Mixes "--name=value" with "--name value", and sets -v beside -V to show that case separates
    // them.
    ASSERT_TRUE(parse({"-r", "spell", "--mask=0xFFFF", "-e", "Windows-1252", "--lookup", "l.txt", "--library=x.so",
                       "--json", "-v", "--trace-lookups", "--read-size", "7", "--pause", "--host-buffers",
                       "--max-messages=9", "--no-esc-notation", "--unmappable", "replace", "--strict", "-V",
                       "texto.txt"},
                      options, error))
        << error;
    EXPECT_EQ(options.readMode, "spell");
    EXPECT_TRUE(options.hasMask);
    EXPECT_EQ(options.mask, 0xFFFFu);
    EXPECT_EQ(options.encoding, InputEncoding::Windows1252);
    EXPECT_EQ(options.lookupFile, "l.txt");
    EXPECT_EQ(options.library, "x.so");
    EXPECT_TRUE(options.json && options.verbose && options.traceLookups && options.pause && options.hostBuffers);
    EXPECT_EQ(options.readSize, 7);
    EXPECT_EQ(options.maxMessages, 9);
    EXPECT_FALSE(options.escNotation);
    EXPECT_EQ(options.unmappable, Unmappable::Replace);
    EXPECT_TRUE(options.strict && options.version);
    EXPECT_EQ(options.files, std::vector<std::string>{"texto.txt"});
    // --sample needs its own run because it is refused together with a text file such as the one
    // above.
    CliOptions sample;
    ASSERT_TRUE(parse({"--sample"}, sample, error)) << error;
    EXPECT_TRUE(sample.sample);
}

// Short options bundle as getopt bundles them: flags in a row, and the rest of the word after
// one that takes a value is its value.
struct Bundle {
    std::vector<std::string> words;
    bool json, verbose;
    const char *readMode;
    const char *lookup;
};

class ShortOptionBundles : public testing::TestWithParam<Bundle> {};

TEST_P(ShortOptionBundles, ReadAsGetoptReadsThem) {
    CliOptions options;
    std::string error;
    ASSERT_TRUE(parse(GetParam().words, options, error)) << error;
    EXPECT_EQ(options.json, GetParam().json);
    EXPECT_EQ(options.verbose, GetParam().verbose);
    EXPECT_EQ(options.readMode, GetParam().readMode);
    EXPECT_EQ(options.lookupFile, GetParam().lookup);
    // A value that was not attached to its option would turn up here as a file name.
    EXPECT_TRUE(options.files.empty());
}

// In "-jrword", j is a flag and r takes the rest, "word". In "-vr" nothing follows r, so the next
// word is its value. A short option keeps the "=" as part of the value, while a long one splits
// there.
INSTANTIATE_TEST_SUITE_P(Options, ShortOptionBundles, testing::Values(
    Bundle{{"-jv"}, true, true, "", ""},
    Bundle{{"-rword"}, false, false, "word", ""},
    Bundle{{"-jrword"}, true, false, "word", ""},
    Bundle{{"-vr", "spell"}, false, true, "spell", ""},
    Bundle{{"-jlpalabras.tsv"}, true, false, "", "palabras.tsv"},
    Bundle{{"-l=x"}, false, false, "", "=x"}));   // getopt too takes the rest as it is

// Options may stand between files, and "-" keeps its place in the order.
TEST(CommandLine, TakesSeveralFilesInOrder) {
    CliOptions options;
    std::string error;
    ASSERT_TRUE(parse({"a.txt", "-j", "-", "b.txt"}, options, error)) << error;
    EXPECT_EQ(options.files, (std::vector<std::string>{"a.txt", "-", "b.txt"}));
}

TEST(CommandLine, DefaultsToTheSampleInUtf8WithTheModulesSettings) {
    CliOptions options;
    std::string error;
    ASSERT_TRUE(parse({}, options, error));
    EXPECT_TRUE(options.files.empty());
    EXPECT_EQ(options.encoding, InputEncoding::Utf8);
    EXPECT_TRUE(options.escNotation);
    EXPECT_TRUE(options.readMode.empty());
    EXPECT_FALSE(options.hasMask);
    EXPECT_EQ(options.unmappable, Unmappable::Translit);
    EXPECT_EQ(options.maxMessages, 0);   // no limit
    // Giving no text leaves this false, so the default shows as an empty file list and not as the
    // flag.
    EXPECT_FALSE(options.sample);
}

TEST(CommandLine, ReadsStandardInputForADashAndFilesAfterTwoDashes) {
    CliOptions options;
    std::string error;
    ASSERT_TRUE(parse({"-"}, options, error));
    EXPECT_EQ(options.files, std::vector<std::string>{"-"});
    CliOptions after;
    // Without the "--" before it, "-raro.txt" would be read as -r with the value "aro.txt". The
    // "--" itself is not kept as a file.
    ASSERT_TRUE(parse({"--", "-raro.txt"}, after, error));
    EXPECT_EQ(after.files, std::vector<std::string>{"-raro.txt"});
}

TEST(CommandLine, SendsTheMaskAsGivenInDecimal) {
    CliOptions options;
    std::string error;
    ASSERT_TRUE(parse({"-m", "65529"}, options, error));
    EXPECT_EQ(options.mask, 0xFFF9u);
    ASSERT_TRUE(parse({"-m", "0"}, options, error));
    // Zero is a valid mask, which is why hasMask exists to tell it from no mask at all.
    EXPECT_EQ(options.mask, 0u);
}

struct Mistake {
    std::vector<std::string> words;
    const char *says;
};

class CommandLineMistakes : public testing::TestWithParam<Mistake> {};

TEST_P(CommandLineMistakes, AreRefusedWithAMessage) {
    CliOptions options;
    std::string error;
    // An EXPECT, so the message is still compared when the words were wrongly accepted.
    EXPECT_FALSE(parse(GetParam().words, options, error));
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

// Numbers must be whole and in range: "0x" has no digits, and 4294967296 is one more than 32 bits
// hold. A bundle is reported by its bad letter, so "-jx" names '-x', and a bad letter after h is
// still refused. An empty read mode is a mistake because the empty string already means that none
// was given. --sample clashes with a file in either order.
INSTANTIATE_TEST_SUITE_P(Options, CommandLineMistakes, testing::Values(
    Mistake{{"--bogus"}, "unknown option '--bogus'"},
    Mistake{{"-x"}, "unknown option '-x'"},
    Mistake{{"--bogus=1"}, "unknown option '--bogus'"},
    Mistake{{"--json=yes"}, "takes no value"},
    Mistake{{"--read-mode"}, "needs a value"},
    Mistake{{"-r", "Word"}, "unknown read mode 'Word'"},           // names are case-sensitive
    Mistake{{"-r", ""}, "unknown read mode"},
    Mistake{{"--mask", "12x"}, "tag mask"},
    Mistake{{"--mask", "-1"}, "tag mask"},
    Mistake{{"--mask", "0x"}, "tag mask"},
    Mistake{{"--mask", "4294967296"}, "tag mask"},
    Mistake{{"--encoding", "latin9"}, "unknown encoding 'latin9'"},
    Mistake{{"--read-size", "0"}, "--read-size"},
    Mistake{{"--max-messages", "many"}, "--max-messages"},
    Mistake{{"--unmappable", "drop"}, "unknown policy 'drop'"},
    Mistake{{"--sample=1"}, "takes no value"},
    Mistake{{"--sample", "a.txt"}, "--sample reads the bundled sample; it takes no text file ('a.txt')"},
    Mistake{{"a.txt", "--sample"}, "--sample reads the bundled sample"},
    Mistake{{"-jx"}, "unknown option '-x'"},
    Mistake{{"-jr"}, "option -r needs a value"},
    Mistake{{"-jhx"}, "unknown option '-x'"},
    Mistake{{""}, "file name is empty"}));

TEST(Usage, ExplainsTheEscNotationAndEveryOption) {
    std::string usage = usageText();
    // "Several\nfiles" includes the line break, so wrapping that paragraph differently fails this
    // test.
    for (const char *word : {"<ESC>", "<<ESC>", "--encoding", "--read-mode", "--mask", "--lookup", "--library",
                             "--json", "--verbose", "--print-input", "--pause", "--read-size", "--host-buffers",
                             "--max-messages", "--no-esc-notation", "--trace-lookups", "--strict", "Exit status",
                             "write error", "Several\nfiles"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    // What each read mode does, terminator's line ends among it.
    EXPECT_NE(usage.find("only after an <ESC>M3 in the text"), std::string::npos);
}

// --help, the manual page and the completion come from one table: every option in it is in
// all three, so none can be added to one and forgotten in the others.
TEST(Usage, ManualPageAndCompletionListEveryOptionOfTheTable) {
    std::string usage = usageText(), man = manPage("9.8.7"), completion = bashCompletion();
    EXPECT_NE(man.find(".TH VELMORA\\-CLI 1 \"\" \"velmora 9.8.7\""), std::string::npos);
    EXPECT_NE(man.find(".SH READ MODES"), std::string::npos);
    // Plain ASCII, so troff reads it in any locale: the ⟨alt⟩ of the description is escaped.
    EXPECT_EQ(std::count_if(man.begin(), man.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }), 0);
    EXPECT_NE(man.find("\\[u27E8]alt\\[u27E9]"), std::string::npos);
    // Guards the loop below, which would pass without checking anything if the table were empty.
    ASSERT_GT(optionTable().size(), 15u);
    for (const OptionSpec &option : optionTable()) {
        std::string name = option.longName, roffName;
        // In roff a plain "-" may print as a hyphen, so each one is escaped: "--mask" is looked
        // for as "\-\-mask".
        for (char c : name) roffName += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(usage.find(name), std::string::npos) << name;
        EXPECT_NE(man.find("\\fB" + roffName + "\\fR"), std::string::npos) << name;
        EXPECT_NE(completion.find(name), std::string::npos) << name;
        if (option.valueName) {
            // An option with a short form starts "  -r, " and one without gets six blanks, the
            // same width, so the long names line up.
            std::string help = "  " + std::string(option.shortName ? "" : "    ") + (option.shortName ? "-" + std::string(1, option.shortName) + ", " : "") + name + " " + option.valueName;
            EXPECT_NE(usage.find(help), std::string::npos) << help;
        }
        // Options with a fixed set of values must have each one offered by the completion; for the
        // rest this loop does nothing.
        for (const char *choice : option.choices) EXPECT_NE(completion.find(choice), std::string::npos) << choice;
    }
}

}  // namespace
