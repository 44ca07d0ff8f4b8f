#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstddef>
#include <cstdint>

namespace qor
{
/**
    Reading an impulse block: the "VNIR" head (magic, version, from version 4 a gain) in front of
    a complete audio file, or a plain audio file without a head. Blocks come from presets, slot
    files and the built-in resources, so everything here is bounded and treats the bytes as
    untrusted: a block too short for the head it announces, an unreadable file, or a file beyond
    the bounds below reads as unreadable, which the impulse effects play as silence.
*/
class QorImpulseBlock
{
public:
    static constexpr std::uint32_t magic = 0x52494E56;   // "VNIR" as a little-endian word
    static constexpr int gainVersion = 4;
    static constexpr float maxGain = 16.0f;             // head gains beyond this are held to it
    static constexpr std::int64_t maxFrames = 960000;   // the importer's limit
    static constexpr int maxChannels = 2;
    static constexpr double minRate = 1000.0, maxRate = 768000.0;

    /** The head of a block. */
    struct Head
    {
        bool valid = false;            // false: too short for the head it announces, or a bad gain
        bool hasMagic = false;
        int version = 0;
        bool hasGain = false;          // version 4 or more
        float gain = 1.0f;
        std::size_t payloadOffset = 0;
        std::size_t payloadSize = 0;
    };

    /** Reads the head; never reads past size. [any] */
    static Head parseHead (const void* data, std::size_t size) noexcept;

    /** A decoded impulse: up to two channels at its own rate. */
    struct Decoded
    {
        bool readable = false;
        Head head;
        juce::AudioBuffer<float> samples;   // 1 or 2 channels, empty when unreadable
        int numChannels = 0;                // channels of the file (1 or 2)
        double sampleRate = 0.0;
    };

    /** Parses the head and decodes the payload with the registered audio formats, each offered
        the stream in turn from its start; the first reader wins. Allocates; never on the audio
        thread. */
    static Decoded decode (const void* data, std::size_t size);

    /** The formats used to decode. The program installs its own manager; until then a manager
        with the basic formats (WAV, AIFF, FLAC, Ogg-Vorbis) is used. The manager must outlive its
        use; pass nullptr to go back to the basic one. [message] */
    static void setFormatManager (juce::AudioFormatManager* manager) noexcept;
};
} // namespace qor
