#include "common/dsp/CascadeFilter.h"

#include "common/core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace cmn
{
namespace
{
constexpr float twoPi = 6.283185f;
constexpr float maxCrossfadeRatio = 3.0f;
} // namespace

void CascadeFilter::init (int newType, int newOrder, float newSampleRate, float frequencyHz, float q)
{
    sampleRate = newSampleRate;
    sampleRateInt = roundHalfEvenToInt (newSampleRate);
    type = newType;
    order = std::clamp (newOrder, 0, maxSections - 1);
    quality = q;
    gain = 1.0f;
    zeroStates();
    coefficients = {};
    oldCoefficients = {};
    crossfadePending = false;
    fresh = false;
    previousAboveLimit = false;
    aboveLimit = false;

    // The raw value goes through the same path as any later change, so a frequency below 1/30 Hz or
    // just below Nyquist fades the first block in from the zeroed old set.
    frequency = frequencyHz;
    setFrequency (frequencyHz);
    fresh = true;
}

void CascadeFilter::reserve (int maxBlockSize)
{
    if (scratch.getNumSamples() < maxBlockSize)
        scratch.setSize (1, maxBlockSize, false, false, true);
}

float CascadeFilter::nearNyquistLimit() const noexcept
{
    return static_cast<float> (sampleRateInt / 2 - 500);
}

void CascadeFilter::setFrequency (float hz) noexcept
{
    const float f = hz < 0.1f ? 0.1f : hz;
    float ratio = frequency / f;
    if (ratio < 1.0f)
        ratio = 1.0f / ratio;

    previousAboveLimit = aboveLimit;
    aboveLimit = f > nearNyquistLimit();

    if (ratio > maxCrossfadeRatio || aboveLimit != previousAboveLimit)
    {
        oldCoefficients = coefficients;
        old = current;
        if (! fresh)
            crossfadePending = true;
    }

    frequency = f;
    updateCoefficients();
    fresh = false;
}

void CascadeFilter::setType (int newType) noexcept
{
    type = newType;
    updateCoefficients();
}

void CascadeFilter::setOrder (int newOrder) noexcept
{
    order = std::clamp (newOrder, 0, maxSections - 1);
    crossfadePending = false;
    zeroStates();
    updateCoefficients();
}

void CascadeFilter::setGain (float linearGain) noexcept
{
    gain = linearGain;
}

void CascadeFilter::clear() noexcept
{
    crossfadePending = false;
    zeroStates();
}

void CascadeFilter::zeroStates() noexcept
{
    current = {};
    old = {};
}

void CascadeFilter::updateCoefficients() noexcept
{
    if (quality < 0.0f)
        quality = 0.0f;
    if (type < 0 || type > highShelf)
        type = onePoleLowPass;

    poles = type <= onePoleHighPass ? 1 : 2;

    const auto sections = static_cast<float> (numSections());
    const float q = (order > 0 && quality > 1.0f) ? std::pow (quality, 1.0f / sections) : quality;
    const float g = order > 0 ? std::pow (gain, 1.0f / sections) : gain;

    auto& c = coefficients;

    if (frequency > nearNyquistLimit())
    {
        // Just below Nyquist the design is unusable; each type falls back to its limit behaviour.
        c = {};
        switch (type)
        {
            case onePoleHighPass: c[0] = 0.5f; c[1] = -0.5f; break;
            case highPass:
            case bandPass: break;
            case lowShelf: c[0] = g; break;
            default: c[0] = 1.0f; break;
        }
        return;
    }

    const float w = frequency < 0.1f ? 0.6283185f / sampleRate : twoPi * frequency / sampleRate;
    const float s = std::sin (w);
    const float cw = std::cos (w);

    switch (type)
    {
        case onePoleLowPass:
        {
            const float p = std::exp (-w);
            c = { 1.0f - p, 0.0f, 0.0f, p, 0.0f };
            break;
        }
        case onePoleHighPass:
        {
            const float p = std::exp (-w);
            c = { (1.0f + p) / 2.0f, -(1.0f + p) / 2.0f, 0.0f, p, 0.0f };
            break;
        }
        case lowPass:
        {
            const float alpha = s / (2.0f * q);
            const float a0 = 1.0f + alpha;
            c = { (1.0f - cw) / (2.0f * a0), (1.0f - cw) / a0, (1.0f - cw) / (2.0f * a0), 2.0f * cw / a0,
                  -(1.0f - alpha) / a0 };
            break;
        }
        case highPass:
        {
            const float alpha = s / (2.0f * q);
            const float a0 = 1.0f + alpha;
            c = { (1.0f + cw) / (2.0f * a0), -(1.0f + cw) / a0, (1.0f + cw) / (2.0f * a0), 2.0f * cw / a0,
                  -(1.0f - alpha) / a0 };
            break;
        }
        case bandPass:
        {
            // Constant-peak band-pass, lifted by sqrt(q + 1).
            const float alpha = s / (2.0f * q);
            const float a0 = 1.0f + alpha;
            const float k = std::sqrt (q + 1.0f);
            c = { k * alpha / a0, 0.0f, -k * alpha / a0, 2.0f * cw / a0, -(1.0f - alpha) / a0 };
            break;
        }
        case notch:
        {
            const float alpha = s / (2.0f * std::sqrt (q));
            const float a0 = 1.0f + alpha;
            c = { 1.0f / a0, -2.0f * cw / a0, 1.0f / a0, 2.0f * cw / a0, -(1.0f - alpha) / a0 };
            break;
        }
        case peak:
        {
            const float A = g;
            const float alpha = s / (6.0f * q);
            const float a0 = 1.0f + alpha / A;
            c = { (1.0f + alpha * A) / a0, -2.0f * cw / a0, (1.0f - alpha * A) / a0, 2.0f * cw / a0,
                  -(1.0f - alpha / A) / a0 };
            break;
        }
        case lowShelf:
        {
            const float A = g;
            const float beta = s * std::sqrt (A) / std::sqrt (q);
            const float a0 = (A + 1.0f) + (A - 1.0f) * cw + beta;
            c = { A * ((A + 1.0f) - (A - 1.0f) * cw + beta) / a0, 2.0f * A * ((A - 1.0f) - (A + 1.0f) * cw) / a0,
                  A * ((A + 1.0f) - (A - 1.0f) * cw - beta) / a0, 2.0f * ((A - 1.0f) + (A + 1.0f) * cw) / a0,
                  -((A + 1.0f) + (A - 1.0f) * cw - beta) / a0 };
            break;
        }
        case highShelf:
        default:
        {
            const float A = g;
            const float beta = s * std::sqrt (A) / std::sqrt (q);
            const float a0 = (A + 1.0f) - (A - 1.0f) * cw + beta;
            c = { A * ((A + 1.0f) + (A - 1.0f) * cw + beta) / a0, -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cw) / a0,
                  A * ((A + 1.0f) + (A - 1.0f) * cw - beta) / a0, -2.0f * ((A - 1.0f) - (A + 1.0f) * cw) / a0,
                  -((A + 1.0f) - (A - 1.0f) * cw - beta) / a0 };
            break;
        }
    }
}

void CascadeFilter::runSections (float* data, int numSamples, const Coefficients& c, Bank& bank, int sections,
                                 int numPoles) noexcept
{
    const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];

    for (int k = 0; k < sections; ++k)
    {
        auto st = bank[(size_t) k];

        if (numPoles == 2)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float x = data[i];
                const float y = b0 * x + b1 * st.x1 + b2 * st.x2 + a1 * st.y1 + a2 * st.y2;
                st.x2 = st.x1;
                st.x1 = x;
                st.y2 = st.y1;
                st.y1 = y + kDenormalOffset;
                data[i] = y;
            }
        }
        else if (numPoles == 1)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float x = data[i];
                const float y = b0 * x + b1 * st.x1 + a1 * st.y1;
                st.x1 = x;
                st.y1 = y + kDenormalOffset;
                data[i] = y;
            }
        }

        bank[(size_t) k] = st;
    }
}

void CascadeFilter::processBlock (float* data, int numSamples) noexcept
{
    const bool fading = crossfadePending && numSamples > 0;

    if (fading)
    {
        if (scratch.getNumSamples() < numSamples)
            scratch.setSize (1, numSamples, false, false, true); // only when no reserve covered it

        auto* oldOut = scratch.getWritePointer (0);
        std::copy (data, data + numSamples, oldOut);
        runSections (oldOut, numSamples, oldCoefficients, old, numSections(), poles);
    }

    runSections (data, numSamples, coefficients, current, numSections(), poles);

    if (fading)
    {
        const auto* oldOut = scratch.getReadPointer (0);
        const float n = static_cast<float> (numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const float t = static_cast<float> (i) / n;
            data[i] = t * data[i] + (1.0f - t) * oldOut[i];
        }
    }

    crossfadePending = false;
}

float CascadeFilter::processSample (float x) noexcept
{
    crossfadePending = false;
    const auto& c = coefficients;
    const int sections = numSections();

    if (poles == 2)
    {
        for (int k = 0; k < sections; ++k)
        {
            auto& st = current[(size_t) k];
            const float y = c[0] * x + c[1] * st.x1 + c[2] * st.x2 + c[3] * st.y1 + c[4] * st.y2;
            st.x2 = st.x1;
            st.x1 = x;
            st.y2 = st.y1;
            st.y1 = y + kDenormalOffset;
            x = y;
        }
    }
    else if (poles == 1)
    {
        for (int k = 0; k < sections; ++k)
        {
            auto& st = current[(size_t) k];
            const float y = c[0] * x + c[1] * st.x1 + c[3] * st.y1;
            st.x1 = x + kDenormalOffset;
            st.y1 = y;
            x = y;
        }
    }

    return x;
}
} // namespace cmn
