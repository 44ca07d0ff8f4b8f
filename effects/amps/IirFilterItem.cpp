#include "effects/amps/IirFilterItem.h"

#include <algorithm>
#include <cmath>

namespace qor
{
namespace
{
constexpr float kShelfQ = 0.7f;
constexpr float kSnapLimit = 1.0e-8f;

// A state that has died away as a whole (every value within +-1e-8) becomes 0, checked after
// every sample: checked once per block, the output would depend on where the host cuts its
// blocks. A single value passing near zero while the filter still rings is left alone.
bool withinSnap (float v) noexcept
{
    return v >= -kSnapLimit && v <= kSnapLimit;
}

/** One sample of the first-order section (transposed direct form II). */
inline float firstOrderStep (float in, float b0, float b1, float a1, float& s0) noexcept
{
    const float out = b0 * in + s0;
    s0 = b1 * in - a1 * out;
    if (withinSnap (s0))
        s0 = 0.0f;
    return out;
}

/** One sample of the biquad (transposed direct form II). */
inline float biquadStep (float in, float b0, float b1, float b2, float a1, float a2, float& s0, float& s1) noexcept
{
    const float out = b0 * in + s0;
    s0 = b1 * in - a1 * out + s1;
    s1 = b2 * in - a2 * out;
    if (withinSnap (s0) && withinSnap (s1))
        s0 = s1 = 0.0f;
    return out;
}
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
    {
        const juce::ScopedLock sl (lock);
        std::swap (coefficients, designed);
        publish();
    }
    clearRequested.store (true, std::memory_order_release);
    // The previous set dies here, on the designing thread: the audio thread only copies values.
}

void IirFilterItem::redesign()
{
    auto designed = design();
    const juce::ScopedLock sl (lock);
    std::swap (coefficients, designed);
    publish();
}

void IirFilterItem::clearState() noexcept
{
    clearRequested.store (true, std::memory_order_release);
}

void IirFilterItem::publish() noexcept
{
    // Called under the lock, so the sequence has one writer.
    const int order = static_cast<int> (coefficients->getFilterOrder());
    const float* c = coefficients->coefficients.begin();
    const auto s = sequence.load (std::memory_order_relaxed);
    sequence.store (s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    publishedOrder.store (order, std::memory_order_relaxed);
    for (int i = 0; i < numValues; ++i)
        published[i].store (i < 2 * order + 1 ? c[i] : 0.0f, std::memory_order_relaxed);
    sequence.store (s + 2, std::memory_order_release);
}

void IirFilterItem::takePublished() noexcept
{
    const auto s = sequence.load (std::memory_order_acquire);
    if (s != taken && (s & 1u) == 0)
    {
        float v[numValues];
        for (int i = 0; i < numValues; ++i)
            v[i] = published[i].load (std::memory_order_relaxed);
        const int order = publishedOrder.load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);
        // Rewritten meanwhile: keep the design in use and look again at the next block.
        if (sequence.load (std::memory_order_relaxed) == s)
        {
            std::copy (v, v + numValues, inUse);
            // Another structure starts afresh: the old state and coefficients mean nothing to it.
            const bool glide = glideStep > 0.0 && glidePrimed && order == filterOrder;
            if (order != filterOrder)
                resetState();
            filterOrder = order;
            taken = s;
            if (! glide)
                std::copy (inUse, inUse + numValues, current);
            gliding = ! std::equal (inUse, inUse + numValues, current);
        }
    }
    if (clearRequested.load (std::memory_order_relaxed) && clearRequested.exchange (false, std::memory_order_acquire))
        resetState();
    glidePrimed = true;
}

void IirFilterItem::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    glideStep = glideSeconds > 0.0 ? 1.0 - std::exp (-4.6 / (glideSeconds * newSampleRate)) : 0.0;
    updateCoefficients();
    takePublished(); // not concurrent with process
    // A setting made before the first block is taken at once as well.
    glidePrimed = false;
}

void IirFilterItem::resetState() noexcept
{
    state.fill (0.0f);
}

void IirFilterItem::process (float* data, int numSamples) noexcept
{
    takePublished(); // even for an empty block: it starts with the newest design
    if (numSamples <= 0)
        return;

    if (gliding)
    {
        processGliding (data, numSamples);
        snapState();
        return;
    }

    const float* c = inUse;

    if (filterOrder == 1)
    {
        const float b0 = c[0], b1 = c[1], a1 = c[2];
        float s0 = state[0];
        for (int i = 0; i < numSamples; ++i)
            data[i] = firstOrderStep (data[i], b0, b1, a1, s0);
        state[0] = s0;
    }
    else
    {
        const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
        float s0 = state[0], s1 = state[1];
        for (int i = 0; i < numSamples; ++i)
            data[i] = biquadStep (data[i], b0, b1, b2, a1, a2, s0, s1);
        state[0] = s0;
        state[1] = s1;
    }
    snapState();
}

void IirFilterItem::processGliding (float* data, int numSamples) noexcept
{
    // The sections of process with the coefficients moved one glide step before each sample;
    // a coefficient within 1e-10 of its target takes it, and once all have, the rest of the
    // block runs on the design taken, as a block that starts settled does.
    const int count = 2 * filterOrder + 1;
    float s0 = state[0], s1 = state[1];
    for (int i = 0; i < numSamples; ++i)
    {
        if (gliding)
        {
            bool moving = false;
            for (int k = 0; k < count; ++k)
            {
                const double t = inUse[k];
                double c = current[k];
                if (c == t)
                    continue;
                c += glideStep * (t - c);
                if (std::abs (t - c) <= 1.0e-10)
                    c = t;
                else
                    moving = true;
                current[k] = c;
            }
            gliding = moving;
        }

        if (filterOrder == 1)
            data[i] = firstOrderStep (data[i], (float) current[0], (float) current[1], (float) current[2], s0);
        else
            data[i] = biquadStep (data[i], (float) current[0], (float) current[1], (float) current[2], (float) current[3],
                                  (float) current[4], s0, s1);
    }
    state[0] = s0;
    state[1] = s1;
}

void IirFilterItem::snapState() noexcept
{
    // The tiny values are snapped sample by sample in process; a NaN is cleared here.
    for (int i = 0; i < filterOrder; ++i)
    {
        auto& v = state[(size_t) i];
        if (std::isnan (v))
            v = 0.0f;
    }
}
} // namespace qor
