/*
 * Compresses a mono signal sample by sample: the clipped pre-gain feeds a peak detector, the held
 * peak demands a gain reduction, and the reduced signal is amplified, limited, high-passed and
 * scaled. The detector listens ahead of the reduction, so the gain applied never feeds back into
 * it, and its result reaches the demand one sample later. setParameter reaches the audio loop only
 * through two atomic targets, towards which the loop glides.
 */
#include "effects/stomps/dynamics/QorCompressor.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qor
{
const std::array<ParamDesc, QorCompressor::NumParams> QorCompressor::kParams { {
    { ParamKind::Plain, "Sense", "", 101.0f, 1.0f, 0.0f, 100.0f, 20.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 54.0f, { 1, 0, 0 } },
} };

// Exact single-precision words, given as bit patterns where the decimal form would round.
const QorCompressor::Voicing QorCompressor::kVoicing {
    std::bit_cast<float> (0x3C07C701u),  // 0.00828719232
    16,
    451,
    std::bit_cast<float> (0x3AC00001u),  // 0.00146484387
    std::bit_cast<float> (0x3DE38E42u),  // 0.111111179
    std::bit_cast<float> (0x3F7FFF06u),  // 0.999985099
    0.75f,
    std::bit_cast<float> (0x3F7D0002u),  // 0.988281369
    std::bit_cast<float> (0x3C800001u),  // 0.0156250019
};

QorCompressor::QorCompressor (double sampleRate)
    : QorEffectDsp (sampleRate), glideCoefficient (kit::controlGlideCoefficient (sampleRate))
{
    setParameterTable (kParams.data(), NumParams);
}

void QorCompressor::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    const auto& desc = kParams[(size_t) index];
    const float n = kit::normalise (value, desc.min, desc.max);
    setParamState (index, n);

    // With n = 0.2 the sense target is about 0.0184, a pre-gain of 0.074. The level curve rises
    // fastest at the bottom: n = 0.5 already gives 0.375 of a possible 0.5.
    if (index == Sense)
        senseTarget.store (0.241210938f * n * n + 0.00878906343f);   // pre-gain 4x this: 0.0352..1
    else
        levelTarget.store (0.5f * (1.0f - (1.0f - n) * (1.0f - n)));
}

void QorCompressor::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0 || in == nullptr || out == nullptr || out[0] == nullptr)
        return;

    const auto& v = kVoicing;
    const float s = glideCoefficient;
    const float* x = in[0];
    float* y = out[0];

    for (int i = 0; i < numSamples; ++i)
    {
        senseNow = kit::glideSingle (senseNow, senseTarget.load(), s);
        levelNow = kit::glideSingle (levelNow, levelTarget.load(), s);

        const float input = x != nullptr ? kit::flushInput (x[i]) : 0.0f;

        // Demand from the previous sample's held level (the threshold is positive, so a held
        // level of 0 never reaches the division).
        const float over = heldLevel - v.threshold;
        // This equals 1 - threshold / heldLevel, the reduction that would bring the held peak down
        // to the threshold. A peak at twice the threshold demands 0.5.
        const float demand = over >= 0.0f ? over / heldLevel : 0.0f;

        const float driven = kit::clampUnit (senseNow * input * 4.0f);
        const float crossing = previousInput * input;
        previousInput = input;

        envelope = kit::denormalGuard (kit::clampUnit (std::abs (driven) * v.envCoeff - envelope * v.envCoeff + envelope));
        runningPeak = kit::clampUnit (std::max (runningPeak, envelope));

        // A period ends at a change of sign once it is long enough, or when it runs too long.
        --periodCounter;
        const int elapsed = -periodCounter;
        // Silence makes the product 0, which does not count as a change of sign, so only the upper
        // limit, passed at 452 samples, ends such a period and lets an old peak go.
        if (elapsed >= v.minPeriod && (crossing < 0.0f || elapsed > v.maxPeriod))
        {
            lastPeak = runningPeak;
            runningPeak = 0.0f;
            // The 0 lasts for one sample and makes the next demand 0, which is then stored as
            // previousDemand. One sample later the demand rises from 0 again and yields a new
            // attack step: a steady 0.9 adds about 0.1 per period. Without this dip the difference
            // would be 0 and the reduction would stop climbing.
            heldLevel = 0.0f;
            periodCounter = 0;
        }
        else
        {
            heldLevel = std::max (lastPeak, runningPeak);
        }

        float r, boost;
        if (reduction > demand)
        {
            r = reduction * v.releaseFactor;
            boost = 0.0f;
        }
        else
        {
            const float step = kit::clampUnit (v.attackFactor * demand - previousDemand * v.attackFactor);
            boost = std::max (step, 0.0f);
            r = std::min (demand, reduction + step);
        }
        previousDemand = demand;
        reduction = kit::denormalGuard (kit::clampUnit (r));

        const float reduced = kit::clampUnit ((1.0f - reduction) * driven);
        // The second step acts from the next sample, as this one is already reduced. While the
        // reduction is falling, boost is 0 and nothing is added.
        if (std::abs (reduced) >= v.loudLimit)
            reduction = kit::clampUnit (reduction + boost);

        const float limited = kit::clampUnit (reduced * v.outputDrive * 128.0f);
        // Both the present and the previous sample are scaled by the present level, so a constant
        // input cancels even while the level glides.
        hpOut = kit::clampUnit (kit::denormalGuard (hpOut * v.hpPole + levelNow * limited - levelNow * previousDriven));
        previousDriven = limited;
        y[i] = hpOut;
    }
}
} // namespace qor
