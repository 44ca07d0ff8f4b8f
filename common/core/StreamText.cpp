#include "common/core/StreamText.h"

#include <cstring>

namespace cmn
{
juce::String safeStringFromUtf8 (const void* data, size_t numBytes)
{
    const auto* start = static_cast<const char*> (data);
    const auto length = start != nullptr ? strnlen (start, numBytes) : 0;
    if (length == 0)
        return {};

    juce::HeapBlock<char> bytes (length + 1);
    std::memcpy (bytes.get(), start, length);
    bytes[length] = 0;

    // Valid means: decodes and encodes back to the same bytes. The check also catches what the
    // validity test lets through, such as an over-long encoding of the zero character.
    if (juce::CharPointer_UTF8::isValidString (bytes.get(), (int) length))
    {
        auto text = juce::String::fromUTF8 (bytes.get(), (int) length);
        if ((size_t) text.getNumBytesAsUTF8() == length && std::memcmp (text.toRawUTF8(), bytes.get(), length) == 0)
            return text;
    }

    for (size_t i = 0; i < length; ++i)
        if ((unsigned char) bytes[i] >= 0x80)
            bytes[i] = '?';
    return juce::String (bytes.get(), length);
}

juce::String readSafeString (juce::InputStream& in)
{
    juce::MemoryOutputStream bytes;
    while (! in.isExhausted())
    {
        const auto c = in.readByte();
        if (c == 0)
            break;
        bytes.writeByte (c);
    }
    return safeStringFromUtf8 (bytes.getData(), bytes.getDataSize());
}
} // namespace cmn
