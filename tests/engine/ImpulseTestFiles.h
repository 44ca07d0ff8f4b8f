#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace qor::test
{
/** A block's bytes as a string, for comparisons in tests: JUCE compares two empty memory blocks
    with memcmp of null pointers, which the undefined-behaviour sanitizer stops. */
inline std::string bytesOf (const juce::MemoryBlock& block)
{
    return { block.begin(), block.end() };
}

/** A canonical 16-bit PCM WAV made in memory: a 44-byte header, then frames x channels samples
    of value. declaredFrames, when not negative, is the frame count the header claims instead of
    the frames really written (a file cut after its header). */
inline juce::MemoryBlock wavFile (int frames, std::int16_t value = 8000, int channels = 1, int declaredFrames = -1,
                                  int rate = 44100)
{
    const int dataBytes = (declaredFrames >= 0 ? declaredFrames : frames) * channels * 2;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt (rate * channels * 2);
    out.writeShort ((short) (channels * 2));
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    for (int i = 0; i < frames * channels; ++i)
        out.writeShort (value);
    return out.getMemoryBlock();
}

/** The block the importer makes of an audio file: "VNIR", version 4, the gain as a float, then
    the file. */
inline juce::MemoryBlock vnirBlock (const juce::MemoryBlock& audio, float gain)
{
    juce::MemoryOutputStream out;
    out.write ("VNIR", 4);
    out.writeByte (4);
    std::int32_t bits;
    std::memcpy (&bits, &gain, sizeof (bits));
    out.writeInt (bits);
    out.write (audio.getData(), audio.getSize());
    return out.getMemoryBlock();
}
/** Stands in for the six built-in samples: resource n holds n - 1279 kilobytes of the byte n. */
inline bool fakeImpulseSamples (int number, juce::MemoryBlock& dest)
{
    if (number < 1280 || number > 1285)
        return false;
    dest.setSize ((size_t) (number - 1279) * 1024);
    dest.fillWith ((juce::uint8) number);
    return true;
}
} // namespace qor::test
