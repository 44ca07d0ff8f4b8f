#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>

namespace qor::test
{
/** A WAV file written byte by byte, independent of the formats under test: integer PCM at 8
    (unsigned), 16, 24 or 32 bits, or 32-bit float, with the channels of audio interleaved.
    rate is written as given, so a test can make files with rates no device would use. */
inline juce::MemoryBlock wavOf (const juce::AudioBuffer<float>& audio, int rate, int bits, bool isFloat = false)
{
    const int channels = audio.getNumChannels();
    const int frames = audio.getNumSamples();
    const int bytes = bits / 8;
    const int dataBytes = frames * channels * bytes;

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (isFloat ? 3 : 1);
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt (rate * channels * bytes);
    out.writeShort ((short) (channels * bytes));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt (dataBytes);

    for (int i = 0; i < frames; ++i)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            const double v = juce::jlimit (-1.0, 1.0, (double) audio.getSample (ch, i));
            if (isFloat)
            {
                out.writeFloat ((float) v);
                continue;
            }
            switch (bits)
            {
                case 8:  out.writeByte ((char) (std::uint8_t) std::lround (128.0 + v * 127.0)); break;
                case 16: out.writeShort ((short) std::lround (v * 32767.0)); break;
                case 24:
                {
                    const auto s = (std::int32_t) std::lround (v * 8388607.0);
                    out.writeByte ((char) (s & 0xff));
                    out.writeByte ((char) ((s >> 8) & 0xff));
                    out.writeByte ((char) ((s >> 16) & 0xff));
                    break;
                }
                default: out.writeInt ((int) std::llround (v * 2147483647.0)); break;
            }
        }
    }
    return out.getMemoryBlock();
}

/** A sine of the given frequency and amplitude on every channel. */
inline juce::AudioBuffer<float> sineOf (int channels, int frames, double rate, double hz, float amplitude)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return audio;
}

/** Silence with one sample of value at frame on every channel. */
inline juce::AudioBuffer<float> unitImpulseOf (int channels, int frames, int frame, float value = 1.0f)
{
    juce::AudioBuffer<float> audio (channels, frames);
    audio.clear();
    for (int ch = 0; ch < channels; ++ch)
        audio.setSample (ch, frame, value);
    return audio;
}
} // namespace qor::test
