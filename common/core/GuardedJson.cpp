/*
 * Refuses a JSON document by its byte count, then by its bracket depth, and hands it to JUCE's
 * recursive parser only when both are within the limits. The depth scan is a flat loop over the
 * raw bytes, so its own stack use does not grow with the nesting.
 */
#include "common/core/GuardedJson.h"

namespace cmn
{
int GuardedJson::measureDepth (const void* data, size_t size, int stopAbove)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < size; ++i)
    {
        const auto c = bytes[i];
        if (inString)
        {
            // A backslash shields just the byte after it, so in "a\"[" the bracket still belongs
            // to the string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            deepest = juce::jmax (deepest, ++depth);
            // With stopAbove 64, the 65th open bracket ends the scan with 65, which parse() takes
            // as too deep.
            if (deepest > stopAbove)
                return stopAbove + 1;
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return deepest;
}

juce::Result GuardedJson::parse (const void* data, size_t size, juce::var& result, const Limits& limits)
{
    result = juce::var();
    if (size > limits.maxBytes)
        return juce::Result::fail ("JSON document longer than " + juce::String ((juce::int64) limits.maxBytes) + " bytes");
    if (measureDepth (data, size, limits.maxDepth) > limits.maxDepth)
        return juce::Result::fail ("JSON document nested deeper than " + juce::String (limits.maxDepth) + " levels");
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size), result);
    if (parsed.failed())
        result = juce::var();
    return parsed;
}

juce::Result GuardedJson::parse (const juce::MemoryBlock& document, juce::var& result, const Limits& limits)
{
    return parse (document.getData(), document.getSize(), result, limits);
}
} // namespace cmn
