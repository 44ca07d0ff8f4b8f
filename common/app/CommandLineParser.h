#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace cmn
{
/** Splits command-line tokens into options with their values and positional arguments, in the
    getopt manner: short options ("-x", clusters "-xyz"), long options ("--name", "--name=value"),
    case-insensitive names, options that take a value or are required. A plain record: fill the
    options, run parse() once, read errorCode first, then the results. */
class CommandLineParser
{
public:
    enum Flags
    {
        takesValue = 1,
        required = 2
    };

    enum ErrorCode
    {
        noError = 0,
        unknownOption = 1,
        missingValue = 2,
        optionAfterPositional = 4,
        valueOnCluster = 8,
        missingRequiredOption = 22,
        reservedOption = 50
    };

    /** Registers an option under one or more names (without dashes), for example {"o", "output"}. */
    void addOption (int optionId, const juce::StringArray& names, int flags = 0);

    void parse (const juce::StringArray& tokens);

    static bool isOptionToken (const juce::String& token);
    bool isKnownOption (const juce::String& name) const;

    /** Splits "name=value" (quotes protect an "="); false and name := text when there is no value. */
    static bool splitOptionValue (const juce::String& text, juce::String& name, juce::String& value);

    void addOptionValue (int optionId, const juce::String& value);

    std::map<juce::String, int> optionNames; // upper-case name -> id
    std::map<int, int> optionFlags;
    std::map<int, juce::StringArray> optionValues;
    int reservedId = 0;
    juce::StringArray positionalArguments;
    bool positionalSeen = false;
    int errorCode = noError;
    juce::String errorText;

private:
    bool fail (int code, const juce::String& text);
    int idOf (const juce::String& name) const;
    int flagsOf (int optionId) const;
    // Looks the name up; fails with "unknown" or "reserved".
    bool findOption (const juce::String& name, int& optionId);
    // Registers one occurrence; an option that takes a value and has none takes the next token.
    bool takeOption (const juce::String& name, juce::String value, const juce::StringArray& tokens, int& index);
    juce::String namesOf (int optionId) const;
};
} // namespace cmn
