#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** Reads a zero-terminated UTF-8 text from a stream (as juce::OutputStream::writeString wrote
    it), up to the zero byte or the end of the stream. Bytes that are not valid UTF-8 become '?',
    so that no later walk over the text can run past its end. For files from outside. [any] */
juce::String readSafeString (juce::InputStream& in);

/** The same for a block of bytes that may or may not end with a zero byte. [any] */
juce::String safeStringFromUtf8 (const void* data, size_t numBytes);
} // namespace cmn
