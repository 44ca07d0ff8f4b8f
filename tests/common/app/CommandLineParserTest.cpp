/*
 * Runs token lists through the parser and compares what it leaves in its public fields: the error
 * code, the error text, the positional arguments and the option values keyed by id. One table
 * drives a parameterised test over a fixed option set, built anew for each case so that no result
 * carries over. Separate tests cover a parser without options, a required option and the reserved
 * id, which the table's fixed set cannot express. The static helpers for recognising and splitting
 * a token are called directly, without a parser.
 */
#include "common/app/CommandLineParser.h"

#include <gtest/gtest.h>

namespace
{
using Parser = cmn::CommandLineParser;

enum Ids
{
    verbose = 1,
    output = 2,
    quiet = 3,
    level = 4,
    config = 5,
    hidden = 6
};

// A parser with a typical set of options, so each case exercises known and unknown names.
Parser makeParser()
{
    Parser p;
    p.addOption (verbose, { "v", "verbose" });
    p.addOption (output, { "o", "output" }, Parser::takesValue);
    // Registered without takesValue, yet the table expects "-q=1" to store "1": an attached value
    // is accepted either way.
    p.addOption (quiet, { "q" });
    p.addOption (level, { "l", "level" }, Parser::takesValue);
    return p;
}

struct ParseCase
{
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    juce::StringArray tokens;
    int errorCode;
    juce::String errorText;
    juce::StringArray positionals;
    // An option given without a value still gets an entry, holding one empty string, so the key
    // alone tells that it was seen.
    std::map<int, juce::StringArray> values;
};

class CommandLineParserCases : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P (CommandLineParserCases, Parses)
{
    const auto& c = GetParam();
    auto p = makeParser();
    p.parse (c.tokens);
    EXPECT_EQ (p.errorCode, c.errorCode);
    EXPECT_EQ (p.errorText, c.errorText);
    EXPECT_EQ (p.positionalArguments, c.positionals);
    EXPECT_EQ (p.optionValues, c.values);
}

// Parsing stops at the first error but keeps what came before: "-vzq" stores verbose, fails on "z"
// and never reaches "q".
INSTANTIATE_TEST_SUITE_P (
    Table, CommandLineParserCases,
    ::testing::Values (
        ParseCase { "negativeNumberIsPositional", { "a.txt", "-5" }, 0, {}, { "a.txt", "-5" }, {} },
        ParseCase { "doubleDashIsPositional", { "--" }, 0, {}, { "--" }, {} },
        ParseCase { "unknownShort", { "-x", "a.txt" }, 1, "x", {}, {} },
        ParseCase { "optionAfterPositional", { "a.txt", "-v" }, 4, "-v", { "a.txt" }, {} },
        ParseCase { "longWithEqualsJoinsParts", { "--output=a=b" }, 0, {}, {}, { { output, { "ab" } } } },
        ParseCase { "longTakesNextToken", { "--OUTPUT", "f.wav", "g.wav" }, 0, {}, { "g.wav" }, { { output, { "f.wav" } } } },
        ParseCase { "longMissingValueAtEnd", { "--output" }, 2, "output", {}, {} },
        ParseCase { "longValueMayNotBeAnOption", { "--output", "-v" }, 2, "output", {}, {} },
        ParseCase { "longUnknown", { "--nothing" }, 1, "nothing", {}, {} },
        ParseCase { "shortTakesNextToken", { "-o", "x" }, 0, {}, {}, { { output, { "x" } } } },
        ParseCase { "shortWithAttachedValue", { "-o=x", "-q=1" }, 0, {}, {}, { { output, { "x" } }, { quiet, { "1" } } } },
        ParseCase { "clusterWithValueRefused", { "-vq=1" }, 8, "vq", {}, {} },
        ParseCase { "clusterGivesEmptyValues", { "-vqo" }, 0, {}, {}, { { verbose, { "" } }, { quiet, { "" } }, { output, { "" } } } },
        ParseCase { "clusterUnknownLetter", { "-vzq" }, 1, "z", {}, { { verbose, { "" } } } },
        ParseCase { "repeatedOptionKeepsEveryValue", { "-l", "1", "--level", "2", "-V" }, 0, {}, {}, { { level, { "1", "2" } }, { verbose, { "" } } } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (CommandLineParser, NoOptionsRegisteredMeansEveryOptionIsUnknown)
{
    Parser p;
    p.parse ({ "-x", "a.txt" });
    EXPECT_EQ (p.errorCode, 1);
    EXPECT_EQ (p.errorText, "x");
    EXPECT_TRUE (p.positionalArguments.isEmpty());

    Parser q;
    q.parse ({ "a.txt", "b.txt" });
    EXPECT_EQ (q.errorCode, 0);
    EXPECT_EQ (q.positionalArguments, juce::StringArray ({ "a.txt", "b.txt" }));
}

TEST (CommandLineParser, MissingRequiredOptionListsItsNames)
{
    auto p = makeParser();
    p.addOption (config, { "c", "config" }, Parser::required | Parser::takesValue);
    // This token is valid by itself, so 22 can come only from the missing required option.
    p.parse ({ "-v" });
    EXPECT_EQ (p.errorCode, 22);
    EXPECT_EQ (p.errorText, "-C, --CONFIG");

    auto q = makeParser();
    q.addOption (config, { "c", "config" }, Parser::required | Parser::takesValue);
    q.parse ({ "--config", "x.cfg" });
    EXPECT_EQ (q.errorCode, 0);
}

TEST (CommandLineParser, NameOfTheReservedIdIsRefused)
{
    auto p = makeParser();
    p.addOption (hidden, { "h" });
    // "h" is registered above, so the refusal comes from its id and not from an unknown name.
    p.reservedId = hidden;
    p.parse ({ "-h" });
    EXPECT_EQ (p.errorCode, 50);
}

TEST (CommandLineParser, OptionTokenRule)
{
    EXPECT_TRUE (Parser::isOptionToken ("-a"));
    EXPECT_TRUE (Parser::isOptionToken ("--all"));
    EXPECT_FALSE (Parser::isOptionToken ("-"));
    EXPECT_FALSE (Parser::isOptionToken ("--"));
    // A minus before a decimal digit reads as a negative number, which is why the table finds "-5"
    // among the positionals.
    EXPECT_FALSE (Parser::isOptionToken ("-5"));
    EXPECT_FALSE (Parser::isOptionToken ("a-b"));
    EXPECT_TRUE (Parser::isOptionToken (juce::String::fromUTF8 ("-\xd9\xa3"))) << "a non-ASCII digit is not a decimal digit";
}

TEST (CommandLineParser, SplitKeepsQuotedEquals)
{
    juce::String name, value;
    EXPECT_TRUE (Parser::splitOptionValue ("name=\"a=b\"", name, value));
    EXPECT_EQ (name, "name");
    EXPECT_EQ (value, "\"a=b\"");

    juce::String plainName, noValue;
    // With nothing after the equals sign there is no split, and the sign stays in the name.
    EXPECT_FALSE (Parser::splitOptionValue ("name=", plainName, noValue));
    EXPECT_EQ (plainName, "name=");
}
} // namespace
