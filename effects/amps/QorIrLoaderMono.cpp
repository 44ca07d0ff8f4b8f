#include "effects/amps/QorIrLoaderMono.h"

#include "common/core/ResourceStore.h"
#include "effects/amps/SampleGuard.h"

#include <bit>
#include <cmath>

namespace qor
{
const std::array<ParamDesc, 2> QorIrLoaderMono::kParams { {
    { ParamKind::Plain, {}, {}, 4294967296.0f, 0.0f, 0.0f, 4294967296.0f, 0.0f, {} },
    { ParamKind::Plain, {}, {}, 101.0f, 1.0f, 0.0f, 100.0f, 25.0f, {} },
} };

QorIrLoaderMono::QorIrLoaderMono (double rate)
    : QorEffectDsp (rate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    juce::MemoryBlock image;
    cmn::loadResource (imageResource, image);
    initMemoryBlock (blockBytes, image.getData(), (int) juce::jmin (image.getSize(), (size_t) imageBytes));
    setParameterTable (kParams.data(), (int) kParams.size());
}

void QorIrLoaderMono::setParameter (int index, float value)
{
    if (index == 0 || index == 1)
        setParamState (index, juce::jlimit (0.0f, 200.0f, juce::jlimit (0.0f, 100.0f, value) / 100.0f * 200.0f));

    // Whatever the index: the level follows parameter 1's stored position p (0..200).
    const float p = getParamState (1);
    if (p > 100.0f)
    {
        level = 1.0f;
        boost = 1.0f + 3.0f * (p - 100.0f) / 100.0f;
    }
    else
    {
        level = juce::jlimit (0.0f, 100.0f, p) / 100.0f;
        boost = 1.0f;
    }
    const float shaped = (float) (0.70626879 * (1.0 - (1.0 - (double) level) * (1.0 - (double) level)));
    writeModelFloat (0, 2.0f * shaped);
    writeModelFloat (4, boost);
}

std::int32_t QorIrLoaderMono::getParameterSteps (int index) const
{
    if (index >= 0 && index < getParamCount() && getParamTable()[index].step <= 0.0f)
        return 0;
    return QorEffectDsp::getParameterSteps (index);
}

void QorIrLoaderMono::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDsp::prepare (newBlockSize, newSampleRate);
    // A one-pole glide within 1 % of its target after 20 ms.
    glideCoefficient = std::exp (-4.6 / (0.02 * newSampleRate));
    currentFactor = -1.0;
}

void QorIrLoaderMono::process (void*, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    const double target = (double) (readModelFloat (0) * readModelFloat (4));
    if (currentFactor < 0.0 || ! (glideCoefficient > 0.0))
        currentFactor = target;
    // In double, so that the glide settles on the target's float value instead of stalling
    // short of it once its steps round away.
    const double start = currentFactor, k = glideCoefficient;
    for (int c = 0; c < 2; ++c)
    {
        const float* x = in[c];
        float* y = out[c];
        double factor = start;
        for (int i = 0; i < numSamples; ++i)
        {
            factor += (1.0 - k) * (target - factor);
            // Magnitudes below 2^-31 (denormals and zeros included) become exact zeros.
            const float s = (std::bit_cast<std::uint32_t> (x[i]) & 0x70000000u) < 0x30000000u ? 0.0f : x[i];
            y[i] = s * (float) factor;
        }
        currentFactor = factor;
        // A NaN or an infinity silences its block instead of passing on down the chain.
        if (! SampleGuard::allFinite (y, numSamples))
            SampleGuard::silence (y, numSamples);
    }
}
} // namespace qor
