/*
 * Turns track-rate input into device-rate output by linear interpolation over a ring of waiting
 * samples. getNextAudioBlock reads the ratio once per block, redesigns the low-pass if it changed
 * and hands the block, whole or in pieces, to processPiece, which tops up the ring from the input,
 * interpolates and filters. The read position, its fraction, the count of waiting samples and the
 * filter memory carry over between pieces, so they join without a gap. A ring that was never sized
 * gives the audio thread silence.
 */
#include "transport/player/AudioDataResampler.h"

#include <cmath>

namespace cmn
{
namespace
{
constexpr double unityTolerance = 0.0001; // within it of 1 nothing is filtered
constexpr int readMargin = 3;             // input read beyond n × ratio for the interpolation's neighbour
constexpr int growthMargin = 8;           // a ring smaller than what a block reads plus this grows
constexpr int bufferSlack = 32;           // what a sized ring holds beyond the block's input
constexpr double filterFloor = 1.0e-8;    // smaller filter outputs become exact zeros

// Has to stay the opposite of the growth test in processPiece, which is what keeps the audio
// thread's pieces from allocating. At ratio 0.91875 a block of 512 needs 470 + 3 + 8 = 481
// samples; a ring prepared for it holds 470 + 32 = 502.
bool fitsBuffer (int numSamples, double ratio, int bufferSize) noexcept
{
    return bufferSize >= juce::roundToInt (numSamples * ratio) + readMargin + growthMargin;
}
} // namespace

AudioDataResampler::AudioDataResampler (juce::PositionableAudioSource* in, int channels, bool owns)
    : input (in),
      ownsInput (owns),
      numChannels (channels),
      filterStates ((size_t) juce::jmax (0, channels))
{
    jassert (input != nullptr);
}

AudioDataResampler::~AudioDataResampler()
{
    if (ownsInput)
        delete input;
}

void AudioDataResampler::setResamplingRatio (double newRatio) noexcept
{
    ratio.store (juce::jmax (0.0, newRatio), std::memory_order_relaxed);
}

AudioDataResampler::Coefficients AudioDataResampler::designLowPass (double r) noexcept
{
    const double proportion = r > 1.0 ? 0.5 / r : 0.5 * r;
    const double k = 1.0 / std::tan (juce::MathConstants<double>::pi * juce::jmax (0.001, proportion));
    const double root2 = juce::MathConstants<double>::sqrt2;
    const double c = 1.0 / (1.0 + root2 * k + k * k);
    return { c, 2.0 * c, c, 2.0 * c * (1.0 - k * k), c * (1.0 - root2 * k + k * k) };
}

void AudioDataResampler::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    const double r = ratio.load (std::memory_order_relaxed);
    const int scaled = juce::roundToInt (samplesPerBlockExpected * r);
    input->prepareToPlay (scaled, sampleRate * r);
    buffer.setSize (numChannels, scaled + bufferSlack);
    filterStates.assign ((size_t) numChannels, {});
    coefficients = designLowPass (r);
    lastRatio = r;
    // Needed after the resize: the ring's new contents are unspecified and an old position could
    // lie outside it.
    flushBuffers();
}

void AudioDataResampler::releaseResources()
{
    input->releaseResources();
    // With an empty ring fitsBuffer fails even for one sample, so the audio thread plays silence.
    buffer.setSize (numChannels, 0);
}

void AudioDataResampler::flushBuffers()
{
    buffer.clear();
    bufferPos = 0;
    samplesInBuffer = 0;
    subSampleOffset = 0;
    for (auto& state : filterStates)
        state = {};
}

void AudioDataResampler::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const double r = ratio.load (std::memory_order_relaxed);
    if (r != lastRatio)
    {
        coefficients = designLowPass (r);
        lastRatio = r;
    }

    if (consumer.load (std::memory_order_relaxed) != AudioDataConsumer::AudioThread)
    {
        processPiece (*info.buffer, info.startSample, info.numSamples, r);
        return;
    }

    // The audio thread never grows the ring: a block larger than it fits goes in pieces that do.
    const int bufferSize = buffer.getNumSamples();
    // The extra 1 leaves room for rounding up. A ring of 502 at ratio 0.91875 gives floor(490 /
    // 0.91875) = 533, so a block of 1024 goes as 533 and 491.
    const int maxPiece = r > 0 ? (int) std::floor ((bufferSize - readMargin - growthMargin - 1) / r) : info.numSamples;
    if (! fitsBuffer (1, r, bufferSize) || maxPiece < 1)
    {
        info.clearActiveBufferRegion();
        return;
    }

    for (int done = 0; done < info.numSamples;)
    {
        const int remaining = info.numSamples - done;
        const int piece = fitsBuffer (remaining, r, bufferSize) ? remaining : juce::jmin (remaining, maxPiece);
        processPiece (*info.buffer, info.startSample + done, piece, r);
        done += piece;
    }
}

void AudioDataResampler::growBuffer (int newSize)
{
    // Unwrapped into the new ring, so that the waiting input stays in order.
    juce::AudioBuffer<float> grown (numChannels, newSize);
    grown.clear();
    const int oldSize = buffer.getNumSamples();
    // The oldSize test avoids a modulo by zero after releaseResources.
    for (int ch = 0; ch < numChannels && oldSize > 0; ++ch)
    {
        const auto* from = buffer.getReadPointer (ch);
        auto* to = grown.getWritePointer (ch);
        for (int i = 0; i < samplesInBuffer; ++i)
            to[i] = from[(bufferPos + i) % oldSize];
    }
    buffer = std::move (grown);
    bufferPos = 0;
}

void AudioDataResampler::processPiece (juce::AudioBuffer<float>& out, int startSample, int n, double r)
{
    if (n <= 0)
        return;

    // The margin covers the carried fraction, the rounding and the right-hand neighbour of the
    // last output. For n = 4 and ratio 1.5 from fraction 0, 9 samples are held, the outputs sit at
    // 0, 1.5, 3 and 4.5, 6 samples are consumed and 3 wait for the next piece.
    const int needed = juce::roundToInt (n * r) + readMargin;
    if (buffer.getNumSamples() < needed + growthMargin)
        growBuffer (needed + bufferSlack);

    const int bufferSize = buffer.getNumSamples();
    const int channels = juce::jmin (numChannels, out.getNumChannels());
    bufferPos %= bufferSize;

    // Goes round twice when the stretch to fill wraps past the ring's end. Only fresh samples are
    // filtered here, since the waiting ones were filtered on arrival.
    while (samplesInBuffer < needed)
    {
        const int writePos = (bufferPos + samplesInBuffer) % bufferSize;
        const int count = juce::jmin (needed - samplesInBuffer, bufferSize - writePos);
        input->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, writePos, count));
        if (r > 1.0 + unityTolerance)
            for (int ch = 0; ch < channels; ++ch)
                applyFilter (buffer.getWritePointer (ch, writePos), count, filterStates[(size_t) ch]);
        samplesInBuffer += count;
    }

    // Every channel walks the same positions; the first channel's walk (or a silent one when
    // none is processed) moves the read position on.
    int endPos = bufferPos;
    double endOffset = subSampleOffset;
    int consumed = 0;
    for (int ch = 0; ch < juce::jmax (1, channels); ++ch)
    {
        const float* src = numChannels > 0 ? buffer.getReadPointer (juce::jmin (ch, numChannels - 1)) : nullptr;
        float* dest = ch < channels ? out.getWritePointer (ch, startSample) : nullptr;
        int pos = bufferPos;
        double offset = subSampleOffset;
        consumed = 0;
        for (int i = 0; i < n; ++i)
        {
            if (dest != nullptr)
            {
                const int nextPos = pos + 1 == bufferSize ? 0 : pos + 1;
                const auto alpha = (float) offset;
                dest[i] = src[pos] + alpha * (src[nextPos] - src[pos]);
            }
            offset += r;
            // A loop, because a ratio above 1 can pass several input samples per output.
            while (offset >= 1.0)
            {
                pos = pos + 1 == bufferSize ? 0 : pos + 1;
                offset -= 1.0;
                ++consumed;
            }
        }
        endPos = pos;
        endOffset = offset;
    }
    bufferPos = endPos;
    subSampleOffset = endOffset;
    samplesInBuffer -= consumed;

    for (int ch = channels; ch < out.getNumChannels(); ++ch)
        out.clear (ch, startSample, n);

    if (r < 1.0 - unityTolerance)
    {
        for (int ch = 0; ch < channels; ++ch)
            applyFilter (out.getWritePointer (ch, startSample), n, filterStates[(size_t) ch]);
    }
    else if (r <= 1.0 + unityTolerance)
    {
        // Kept primed, so that a change away from 1 starts the filter without a step.
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* written = out.getReadPointer (ch, startSample);
            auto& state = filterStates[(size_t) ch];
            // In a piece of one sample written[n - 2] would lie before the piece, so the older
            // memory is shifted instead. Inputs and outputs are set alike because nothing was
            // filtered.
            if (n == 1)
            {
                state.x2 = state.x1;
                state.y2 = state.y1;
            }
            else
            {
                state.x2 = state.y2 = written[n - 2];
            }
            state.x1 = state.y1 = written[n - 1];
        }
    }
}

void AudioDataResampler::applyFilter (float* samples, int n, FilterState& s) noexcept
{
    const auto& c = coefficients;
    for (int i = 0; i < n; ++i)
    {
        const double in = samples[i];
        double out = c.b0 * in + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
        // Outputs feed back into later ones, so the snap to zero ends a fading tail before it
        // decays into subnormal numbers, which can be slow to compute.
        if (out >= -filterFloor && out <= filterFloor)
            out = 0.0;
        s.x2 = s.x1;
        s.x1 = in;
        s.y2 = s.y1;
        s.y1 = out;
        samples[i] = (float) out;
    }
}
} // namespace cmn
