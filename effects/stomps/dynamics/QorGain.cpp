/*
 * Scales a stereo signal by the product of two gains that come from a single knob. setParameter
 * computes both and stores them in atomics; process loads them once per block and either glides
 * towards them or, when both have arrived, runs a plain multiplication per channel. prepare copies
 * the stored gains into the applied ones, so playback starts at the knob's setting without a
 * glide.
 */
#include "effects/stomps/dynamics/QorGain.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>

namespace qor
{
const std::array<ParamDesc, QorGain::NumParams> QorGain::kParams { {
    { ParamKind::Plain, "Gain", "", 101.0f, 1.0f, 0.0f, 100.0f, 25.0f, { 0, 0, 0 } },
} };

QorGain::QorGain (double sampleRate) : QorEffectDsp (sampleRate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    setParameterTable (kParams.data(), NumParams);
}

void QorGain::setParameter (int index, float value)
{
    if (index != Gain)
        return;

    // The knob value doubled: 0..100 is the lower half, 100..200 the boost.
    const float d = std::clamp (std::clamp (value, 0.0f, 100.0f) / 100.0f * 200.0f, 0.0f, 200.0f);
    setParamState (Gain, d);

    // At most one half moves at a time. A knob at 25 gives d = 50, a curve of 0.75 and a level of
    // about 1.06 with a boost of 1; at 75 the level stays at its top of about 1.41 and the boost
    // is 2.5.
    const float lowerHalf = d > 100.0f ? 1.0f : d / 100.0f;
    const float boost = d > 100.0f ? (d - 100.0f) / 100.0f * 3.0f + 1.0f : 1.0f;
    const float curve = 1.0f - (1.0f - lowerHalf) * (1.0f - lowerHalf);
    levelGain.store (2.0f * static_cast<float> (0.70626879 * static_cast<double> (curve)));   // up to +3 dB
    boostGain.store (boost);
}

void QorGain::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDsp::prepare (newBlockSize, newSampleRate);
    glideCoefficient = kit::controlGlideCoefficient (newSampleRate);
    levelNow = levelGain.load();
    boostNow = boostGain.load();
}

void QorGain::process (void*, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (numSamples <= 0 || in == nullptr || out == nullptr)
        return;

    const float level = levelGain.load();
    const float boost = boostGain.load();
    if (levelNow != level || boostNow != boost)
    {
        // A knob moved: both channels take the same gliding gains, sample by sample.
        for (int i = 0; i < numSamples; ++i)
        {
            // The gains advance once per sample, outside the channel loop; advancing them per
            // channel would double the glide speed and set the two sides apart.
            levelNow = kit::glideTo (levelNow, level, glideCoefficient);
            boostNow = kit::glideTo (boostNow, boost, glideCoefficient);
            for (int ch = 0; ch < 2; ++ch)
                if (out[ch] != nullptr)
                    out[ch][i] = in[ch] != nullptr ? (kit::flushInput (in[ch][i]) * levelNow) * boostNow : 0.0f;
        }
        return;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        float* y = out[ch];
        if (y == nullptr)
            continue;
        const float* x = in[ch];
        if (x == nullptr)
        {
            // A missing input still has to overwrite the output, or whatever the buffer held
            // before would be heard.
            std::fill_n (y, numSamples, 0.0f);
            continue;
        }
        for (int i = 0; i < numSamples; ++i)
            y[i] = (kit::flushInput (x[i]) * level) * boost;
    }
}
} // namespace qor
