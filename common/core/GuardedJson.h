#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** The one way a JSON document from outside (a server's reply, a downloaded document) is parsed:
    its size and nesting depth are checked before the parser sees it, so a hostile document cannot
    exhaust the stack (the parser recurses once per level) or the memory. [any] */
struct GuardedJson
{
    /** A document longer than this is refused unparsed. */
    static constexpr size_t defaultMaxBytes = 4 * 1024 * 1024;
    /** Arrays and objects nested deeper than this are refused unparsed. */
    static constexpr int defaultMaxDepth = 64;

    struct Limits
    {
        size_t maxBytes = defaultMaxBytes;
        int maxDepth = defaultMaxDepth;
    };

    /** Parses the UTF-8 bytes into result (void on failure); the failure's text says which limit
        was broken or what the parser found. */
    static juce::Result parse (const void* data, size_t size, juce::var& result, const Limits& limits);
    static juce::Result parse (const juce::MemoryBlock& document, juce::var& result, const Limits& limits);

    /** The deepest nesting of arrays and objects outside strings, counted until it passes
        stopAbove (then stopAbove + 1). */
    static int measureDepth (const void* data, size_t size, int stopAbove);
};
} // namespace cmn
