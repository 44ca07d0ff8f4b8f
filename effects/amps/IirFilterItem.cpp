#include "effects/amps/IirFilterItem.h"

#include <cmath>

namespace qor
{
namespace
{
constexpr float kShelfQ = 0.7f;
constexpr float kSnapLimit = 1.0e-8f;
} // namespace

IirFilterItem::IirFilterItem (int typeToUse, float frequencyHz, float qToUse, float gainInDb)
    : type (typeToUse),
      frequency (frequencyHz),
      q ((typeToUse == 4 || typeToUse == 6) ? qToUse : 0.7f),
      gainDb (gainInDb),
      // Until the first design the stage passes its input through.
      coefficients (new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 1.0f, 0.0f))
{
}

juce::dsp::IIR::Coefficients<float>::Ptr IirFilterItem::design() const
{
    using C = juce::dsp::IIR::Coefficients<float>;
    const auto sr = sampleRate;
    // JUCE's designs need a frequency below the Nyquist of the rate; above it they turn unstable.
    const auto f = (float) std::fmin ((double) frequency, 0.49 * sr);
    const float gain = gainDb > -100.0f ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;

    switch (type)
    {
        case 0: return C::makeFirstOrderLowPass (sr, f);
        case 1: return C::makeFirstOrderHighPass (sr, f);
        case 2: return C::makeLowPass (sr, f);
        case 3: return C::makeHighPass (sr, f);
        case 4: return C::makeBandPass (sr, f, q);
        case 5: return C::makeNotch (sr, f);
        case 6:
            // JUCE's peak design divides by the square root of the gain; at gain 0 (-100 dB and
            // below) that gives NaN coefficients. Its limit for a gain going to 0 is silence.
            if (gain <= 0.0f)
                return new C (0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
            return C::makePeakFilter (sr, f, q, gain);
        case 7: return C::makeLowShelf (sr, f, kShelfQ, gain);
        case 8: return C::makeHighShelf (sr, f, kShelfQ, gain);
        default: return C::makeAllPass (sr, f);
    }
}

juce::dsp::IIR::Coefficients<float>::Ptr IirFilterItem::getCoefficients() const
{
    const juce::ScopedLock sl (lock);
    return coefficients;
}

void IirFilterItem::updateCoefficients()
{
    auto designed = design();
    const juce::ScopedLock sl (lock);
    std::swap (coefficients, designed);
    filterOrder = static_cast<int> (coefficients->getFilterOrder());
    resetState();
    // The previous set dies here, on the designing thread, once the audio thread has let go.
}

void IirFilterItem::redesign()
{
    auto designed = design();
    const juce::ScopedLock sl (lock);
    std::swap (coefficients, designed);
    const int newOrder = static_cast<int> (coefficients->getFilterOrder());
    if (newOrder != filterOrder)
        resetState();   // another structure: the old state means nothing to it
    filterOrder = newOrder;
}

void IirFilterItem::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    updateCoefficients();
    const juce::ScopedLock sl (lock);
    resetState();
}

void IirFilterItem::clearState() noexcept
{
    const juce::ScopedLock sl (lock);
    resetState();
}

void IirFilterItem::resetState() noexcept
{
    state.fill (0.0f);
}

void IirFilterItem::process (float* data, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const juce::ScopedLock sl (lock);
    const float* c = coefficients->coefficients.begin();

    if (filterOrder == 1)
    {
        const float b0 = c[0], b1 = c[1], a1 = c[2];
        float s0 = state[0];
        for (int i = 0; i < numSamples; ++i)
        {
            const float in = data[i];
            const float out = b0 * in + s0;
            s0 = b1 * in - a1 * out;
            data[i] = out;
        }
        state[0] = s0;
    }
    else
    {
        const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
        float s0 = state[0], s1 = state[1];
        for (int i = 0; i < numSamples; ++i)
        {
            const float in = data[i];
            const float out = b0 * in + s0;
            s0 = b1 * in - a1 * out + s1;
            s1 = b2 * in - a2 * out;
            data[i] = out;
        }
        state[0] = s0;
        state[1] = s1;
    }
    snapState();
}

void IirFilterItem::snapState() noexcept
{
    for (int i = 0; i < filterOrder; ++i)
    {
        auto& v = state[(size_t) i];
        if (std::isnan (v) || (v >= -kSnapLimit && v <= kSnapLimit))
            v = 0.0f;
    }
}
} // namespace qor
