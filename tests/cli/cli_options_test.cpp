// velmora-cli's command line: every option, and a clear message for every mistake.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_options.h"

namespace {

bool parse(std::vector<std::string> words, CliOptions &options, std::string &error) {
    std::vector<const char *> argv = {"velmora-cli"};
    for (const std::string &word : words) argv.push_back(word.c_str());
    return parseOptions(int(argv.size()), argv.data(), options, error);
}

TEST(CommandLine, TakesEveryOptionInBothSpellings) {
    CliOptions options;
    std::string error;
    ASSERT_TRUE(parse({"-r", "spell", "--mask=0xFFFF", "-e", "Windows-1252", "--lookup", "l.txt", "--library=x.so",
                       "--json", "-v", "--trace-lookups", "--read-size", "7", "--pause", "--host-buffers",
                       "--max-messages=9", "--no-esc-notation", "texto.txt"},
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
    EXPECT_EQ(options.file, "texto.txt");
}

TEST(CommandLine, DefaultsToTheSampleInUtf8WithTheModulesSettings) {
    CliOptions options;
    std::string error;
    ASSERT_TRUE(parse({}, options, error));
    EXPECT_TRUE(options.file.empty());
    EXPECT_EQ(options.encoding, InputEncoding::Utf8);
    EXPECT_TRUE(options.escNotation);
    EXPECT_TRUE(options.readMode.empty());
    EXPECT_FALSE(options.hasMask);
}

TEST(CommandLine, ReadsStandardInputForADashAndFilesAfterTwoDashes) {
    CliOptions options;
    std::string error;
    ASSERT_TRUE(parse({"-"}, options, error));
    EXPECT_EQ(options.file, "-");
    CliOptions after;
    ASSERT_TRUE(parse({"--", "-raro.txt"}, after, error));
    EXPECT_EQ(after.file, "-raro.txt");
}

TEST(CommandLine, SendsTheMaskAsGivenInDecimal) {
    CliOptions options;
    std::string error;
    ASSERT_TRUE(parse({"-m", "65529"}, options, error));
    EXPECT_EQ(options.mask, 0xFFF9u);
    ASSERT_TRUE(parse({"-m", "0"}, options, error));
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
    EXPECT_FALSE(parse(GetParam().words, options, error));
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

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
    Mistake{{"a.txt", "b.txt"}, "only one text file"},
    Mistake{{""}, "file name is empty"}));

TEST(Usage, ExplainsTheEscNotationAndEveryOption) {
    std::string usage = usageText();
    for (const char *word : {"<ESC>", "<<ESC>", "--encoding", "--read-mode", "--mask", "--lookup", "--library",
                             "--json", "--verbose", "--print-input", "--pause", "--read-size", "--host-buffers",
                             "--max-messages", "--no-esc-notation", "--trace-lookups", "Exit status"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

}  // namespace
