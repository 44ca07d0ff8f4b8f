/*
 * Runs an effect over a mono signal, computes reference convolutions and converts audio to and
 * from encoded bytes in memory. The output of runMono can be set against that of convolve with
 * maxDifference, and a WAV from encodeWav can be read back with readChannel0 or serve as the
 * payload of withHead. The helpers keep no state of their own.
 */
#pragma once

#include "effects/model/QorEffectDsp.h"
#include "tests/common/dsp/TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <random>
#include <vector>

// Helpers shared by the cabinet and impulse-response tests.
namespace qor::test
{
/** Runs a mono effect over input in blocks, input and output in distinct buffers. */
inline std::vector<float> runMono (QorEffectDsp& dsp, const std::vector<float>& input, int block = 256)
{
    // The effect must already be prepared, and its state carries on from earlier calls. The block
    // must be positive or the loop never advances; 600 samples in blocks of 256 run as 256, 256
    // and 88.
    std::vector<float> out (input.size());
    for (size_t pos = 0; pos < input.size(); pos += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, input.size() - pos);
        const float* in[] { input.data() + pos, nullptr, nullptr };
        float* o[] { out.data() + pos, nullptr };
        dsp.process (nullptr, in, o, n);
    }
    return out;
}

/** The direct convolution of x with h, times gain. */
inline std::vector<float> convolve (const std::vector<float>& x, const std::vector<float>& h, double gain)
{
    std::vector<float> y;
    for (double v : directConvolution (x, h.data(), h.size()))
        y.push_back ((float) (v * gain));
    return y;
}

/** Channel 0 of an audio file, through the format's own reader. */
inline std::vector<float> readChannel0 (juce::AudioFormat& format, const void* data, size_t size)
{
    // The stream refers to the caller's bytes without copying them, so they must outlive the
    // reader. The final true has the stream deleted if no reader can be made; the result is then
    // empty.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (data, size, false), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return std::vector<float> (b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples());
}

inline juce::MemoryBlock encodeWav (const juce::AudioBuffer<float>& audio, double rate)
{
    juce::MemoryBlock result;
    {
        // The inner scope destroys the writer before the return, since it completes the WAV header
        // and flushes the stream into result as it goes.
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::MemoryOutputStream> (result, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), 32, {}, 0));
        // The writer now owns the stream; keeping it here too would delete it twice.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return result;
}

inline juce::MemoryBlock withHead (int version, float gain, const juce::MemoryBlock& payload)
{
    // The payload starts at byte 5 below version 4, where gain is ignored, and at byte 9 from
    // version 4 on.
    juce::MemoryOutputStream out;
    out.write ("VNIR", 4);
    out.writeByte ((char) version);
    if (version >= 4)
        out.writeFloat (gain);
    out << payload;
    return out.getMemoryBlock();
}

inline float maxDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from = 0)
{
    // Only the overlap is compared, and an empty one gives 0, so callers must check the lengths
    // themselves.
    float d = 0;
    for (size_t i = from; i < std::min (a.size(), b.size()); ++i)
        d = std::max (d, std::abs (a[i] - b[i]));
    return d;
}
} // namespace qor::test
