/*
 * Runs two independent equaliser channels, left and right, from one set of gains. A setting is
 * converted from its control value to a linear gain, stored for read-back and sent to both
 * channels as a target. process then only routes each input to its channel and covers absent
 * buffers.
 */
#include "effects/stomps/eq/QorGraphEqRack.h"

#include <algorithm>
#include <cmath>

namespace qor
{
// Bands 0..9, the alias of 9, then the level.
const std::array<ParamDesc, QorGraphEqRack::NumParams> QorGraphEqRack::kParams { {
    { ParamKind::Plain, "", "", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "", 41.0f, 1.0f, 0.0f, 40.0f, 20.0f, { 1, 0, 0 } },
} };

// The channels are created before the body runs because applying the parameter defaults leads to
// setGain, which uses both of them.
QorGraphEqRack::QorGraphEqRack (double sampleRate)
    : QorEffectDsp (sampleRate),
      leftChannel (std::make_unique<RackEqChannel>()),
      rightChannel (std::make_unique<RackEqChannel>())
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (headerBytes, nullptr, 0);
    setParameterTable (kParams.data(), NumParams);
}

QorGraphEqRack::~QorGraphEqRack() = default;

void QorGraphEqRack::setParameter (int index, float value)
{
    // Both indexes are written so that their stored gains and channel targets stay equal,
    // whichever one was set.
    if (index == Band9 || index == Band9Alias)
    {
        setGain (Band9, value);
        setGain (Band9Alias, value);
        return;
    }
    if (index >= 0 && index < NumParams)
        setGain (index, value);
}

void QorGraphEqRack::setGain (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    const auto& desc = kParams[(size_t) index];
    const float n = (std::clamp (value, desc.min, desc.max) - desc.min) / (desc.max - desc.min);
    // This relies on every row starting at 0, with its middle as 0 dB. A band value of 20 gives 20
    // - 15 = +5 dB, a gain of about 1.78; a level of 40 gives 40 - 20 = +20 dB, a gain of 10.
    const float db = n * desc.max - desc.max / 2.0f;
    const float gain = db <= -100.0f ? 0.0f : std::pow (10.0f, 0.05f * db);
    setParamState (index, gain);
    leftChannel->setTarget (index, gain);
    rightChannel->setTarget (index, gain);
}

void QorGraphEqRack::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDsp::prepare (newBlockSize, newSampleRate);
    leftChannel->prepare (newSampleRate);
    rightChannel->prepare (newSampleRate);
}

void QorGraphEqRack::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0 || in == nullptr || out == nullptr)
        return;

    RackEqChannel* channels[] = { leftChannel.get(), rightChannel.get() };
    for (int ch = 0; ch < 2; ++ch)
    {
        // With no output the channel is not run, so its state stands still for this block.
        if (out[ch] == nullptr)
            continue;
        // A missing input gives silence at once; the channel is not run here either.
        if (in[ch] == nullptr)
        {
            std::fill_n (out[ch], numSamples, 0.0f);
            continue;
        }
        channels[ch]->process (in[ch], out[ch], numSamples);
    }
}
} // namespace qor
