/*
 * Turns a token list into option values and positional arguments, driven by a table of names and
 * flags that has to be filled before parsing. Parsing walks the tokens once, left to right, and
 * looks each option name up in upper case. The first error stores a code and a text and ends the
 * walk, so values gathered before it stay in place. Required options are checked only after every
 * token has passed.
 */
#include "common/app/CommandLineParser.h"

namespace cmn
{
void CommandLineParser::addOption (int optionId, const juce::StringArray& names, int flags)
{
    for (auto& name : names)
        optionNames[name.toUpperCase()] = optionId;
    optionFlags[optionId] = flags;
}

bool CommandLineParser::isOptionToken (const juce::String& token)
{
    if (token.length() <= 1 || ! token.startsWithChar ('-') || token == "--")
        return false;

    const auto second = token[1];
    // A dash followed by a digit is no option, so "-5" can be a positional argument or the value
    // of an option.
    const bool isDigit = second < 256 && second >= '0' && second <= '9';
    return ! isDigit;
}

bool CommandLineParser::isKnownOption (const juce::String& name) const
{
    return optionNames.count (name.toUpperCase()) != 0;
}

bool CommandLineParser::splitOptionValue (const juce::String& text, juce::String& name, juce::String& value)
{
    juce::StringArray parts;
    parts.addTokens (text, "=", "\"'");
    // Runs backwards so that a removal does not shift the entries still to be visited.
    for (int i = parts.size(); --i >= 0;)
        if (parts[i].trim().isEmpty())
            parts.remove (i);

    if (parts.size() < 2)
    {
        name = text;
        return false;
    }

    name = parts[0];
    for (int i = 1; i < parts.size(); ++i)
        value << parts[i];
    return true;
}

void CommandLineParser::addOptionValue (int optionId, const juce::String& value)
{
    // An occurrence without a value still adds an empty string; the entry's existence is what
    // satisfies a required option. Repeated options append in order.
    optionValues[optionId].add (value);
}

bool CommandLineParser::fail (int code, const juce::String& text)
{
    errorCode = code;
    errorText = text;
    return false;
}

// An unregistered name also yields reservedId, so findOption tests isKnownOption first to tell the
// two cases apart.
int CommandLineParser::idOf (const juce::String& name) const
{
    const auto it = optionNames.find (name.toUpperCase());
    return it == optionNames.end() ? reservedId : it->second;
}

int CommandLineParser::flagsOf (int optionId) const
{
    const auto it = optionFlags.find (optionId);
    return it == optionFlags.end() ? 0 : it->second;
}

bool CommandLineParser::findOption (const juce::String& name, int& optionId)
{
    if (! isKnownOption (name))
        return fail (unknownOption, name);

    optionId = idOf (name);
    if (optionId == reservedId)
        return fail (reservedOption, errorText);
    return true;
}

bool CommandLineParser::takeOption (const juce::String& name, juce::String value, const juce::StringArray& tokens, int& index)
{
    int id = 0;
    if (! findOption (name, id))
        return false;

    if ((flagsOf (id) & takesValue) != 0 && value.isEmpty())
    {
        // With "-o -5" the value becomes "-5", while "-o -v" fails because "-v" is itself an
        // option. Advancing index here keeps parse from reading the consumed token again.
        if (index + 1 >= tokens.size() || isOptionToken (tokens[index + 1]))
            return fail (missingValue, name);
        value = tokens[++index];
    }
    addOptionValue (id, value);
    return true;
}

juce::String CommandLineParser::namesOf (int optionId) const
{
    juce::StringArray names;
    for (auto& [name, id] : optionNames)
        if (id == optionId)
            names.add ((name.length() > 1 ? "--" : "-") + name);
    return names.joinIntoString (", ");
}

void CommandLineParser::parse (const juce::StringArray& tokens)
{
    for (int index = 0; index < tokens.size(); ++index)
    {
        const auto& token = tokens[index];

        if (! isOptionToken (token))
        {
            positionalArguments.add (token);
            positionalSeen = true;
            continue;
        }

        if (positionalSeen)
        {
            fail (optionAfterPositional, token);
            return;
        }

        const bool isLong = token.length() >= 4 && token.startsWith ("--");
        juce::String name, value;
        const bool hasValue = splitOptionValue (token.substring (isLong ? 2 : 1), name, value);

        if (isLong || (! hasValue && name.length() == 1))
        {
            if (! takeOption (name, value, tokens, index))
                return;
        }
        else if (hasValue)
        {
            int id = 0;
            // "-o=file" is accepted, but "-ab=1" fails with the text "ab", since the value could
            // not be assigned to one letter.
            if (name.length() >= 2)
                return (void) fail (valueOnCluster, name);
            if (! findOption (name, id))
                return;
            if ((flagsOf (id) & takesValue) != 0 && value.isEmpty())
                return (void) fail (missingValue, name);
            addOptionValue (id, value);
        }
        else
        {
            // A cluster such as "-xyz" records x, y and z separately, each with an empty value.
            for (int c = 0; c < name.length(); ++c)
            {
                int id = 0;
                if (! findOption (name.substring (c, c + 1), id))
                    return;
                addOptionValue (id, {});
            }
        }
    }

    // The map is ordered by id, so the lowest missing id is the one reported.
    for (auto& [id, flags] : optionFlags)
        if ((flags & required) != 0 && optionValues.count (id) == 0)
            return (void) fail (missingRequiredOption, namesOf (id));
}
} // namespace cmn
