#pragma once

// Audio files whose headers claim more audio than they hold, made in memory for the tables of
// hostile files: a WAV or RF64 header declaring any data size over a short payload, and a FLAC
// file whose stream information declares any sample total.
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qor::test
{
/** A 16-bit stereo 44.1 kHz WAV header whose data chunk declares dataBytes, then the payload: a
    plain RIFF file (its 32-bit sizes held at 0xFFFFFFFF at most) or an RF64 file with 64-bit
    sizes. The RF64 header takes 80 bytes. */
inline juce::MemoryBlock wavClaiming (juce::uint64 dataBytes, bool rf64, const juce::MemoryBlock& payload = {})
{
    juce::MemoryOutputStream out;
    const auto formatChunk = [&out] {
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort (1); // PCM
        out.writeShort (2);
        out.writeInt (44100);
        out.writeInt (44100 * 4);
        out.writeShort (4);
        out.writeShort (16);
    };
    if (rf64)
    {
        out.write ("RF64", 4);
        out.writeInt (-1);
        out.write ("WAVE", 4);
        out.write ("ds64", 4);
        out.writeInt (28);
        out.writeInt64 ((juce::int64) (dataBytes + 72)); // the RIFF size
        out.writeInt64 ((juce::int64) dataBytes);
        out.writeInt64 ((juce::int64) (dataBytes / 4)); // frames
        out.writeInt (0);                                // no table
        formatChunk();
        out.write ("data", 4);
        out.writeInt (-1);
    }
    else
    {
        out.write ("RIFF", 4);
        out.writeInt ((int) (juce::uint32) std::min<juce::uint64> (dataBytes + 36, 0xffffffffu));
        out.write ("WAVE", 4);
        formatChunk();
        out.write ("data", 4);
        out.writeInt ((int) (juce::uint32) std::min<juce::uint64> (dataBytes, 0xffffffffu));
    }
    out.write (payload.getData(), payload.getSize());
    return out.getMemoryBlock();
}

/** A 440 Hz tone at half scale as a 16-bit stereo 44.1 kHz FLAC file; empty on failure. */
inline juce::MemoryBlock flacTone (double seconds)
{
    const auto frames = (int) (seconds * 44100.0);
    juce::AudioBuffer<float> tone (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / 44100.0));

    juce::MemoryBlock bytes;
    juce::FlacAudioFormat flac;
    auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release(); // the writer's now
    if (! writer->writeFromAudioSampleBuffer (tone, 0, frames))
        return {};
    writer.reset(); // completes the stream information at the file's start
    return bytes;
}

/** The FLAC file with the 36-bit sample total of its stream information (bytes 21 to 25, after
    the marker and the block's header) replaced. */
inline juce::MemoryBlock withFlacSampleTotal (juce::MemoryBlock flac, juce::uint64 total)
{
    if (flac.getSize() < 26)
        return flac;
    auto* bytes = static_cast<juce::uint8*> (flac.getData());
    bytes[21] = (juce::uint8) ((bytes[21] & 0xf0) | ((total >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = (juce::uint8) ((total >> (8 * (3 - i))) & 0xff);
    return flac;
}
} // namespace qor::test
