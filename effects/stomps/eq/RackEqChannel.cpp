/*
 * Splits one channel into eleven bands, aligns their phases, weights them and sums them, sample by
 * sample. prepare belongs before the first block at a given rate, as it sets the ramp lengths and
 * coefficients and clears the histories together. setTarget only leaves a target behind; process
 * picks the targets up at the start of a block, so a change made during a block waits for the next
 * one.
 */
#include "effects/stomps/eq/RackEqChannel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor
{
namespace
{
constexpr double rampSeconds = 0.05;
// Crossovers stay below the Nyquist frequency at any rate, where the pre-warped design would
// otherwise turn unstable.
constexpr double maxCrossoverFraction = 0.45;
} // namespace

RackEqChannel::RackEqChannel() noexcept
{
    for (int i = 0; i < levelIndex; ++i)
        ramps[(size_t) i].setCurrentAndTarget (1.0f);
    computeCoefficients (rate);
}

void RackEqChannel::setTarget (int index, float gain) noexcept
{
    if (index >= 0 && index < numGains)
        ramps[(size_t) index].setTarget (gain);
}

void RackEqChannel::prepare (double sampleRate) noexcept
{
    // This comes first because it clamps rate, which the ramp length below uses: 48000 Hz gives
    // 2400 samples.
    computeCoefficients (sampleRate);
    const int rampLength = (int) std::floor (rampSeconds * rate);
    for (auto& ramp : ramps)
        ramp.setRampLength (rampLength);

    crossovers = {};
    allPasses = {};
    smoothedGains.fill (0.0);
}

void RackEqChannel::computeCoefficients (double sampleRate) noexcept
{
    rate = std::isfinite (sampleRate) ? std::clamp (sampleRate, 1.0, maxSampleRate) : 44100.0;
    inverseRate = 1.0 / rate;
    for (int i = 0; i < numCrossovers; ++i)
    {
        // The tangent below grows without bound as fc nears half the rate and is negative beyond
        // it. At 32000 Hz the 18110 Hz crossover would lie past 16000, so it is held at 14400.
        const double fc = std::min (crossoverFrequencies[(size_t) i], maxCrossoverFraction * rate);
        const double bigK = std::tan (std::numbers::pi * fc * inverseRate);
        auto& c = coefficients[(size_t) i];
        c.k = 1.0 / bigK;
        c.b = 1.0 / (c.k + 1.0);
        c.a = -(1.0 - c.k) / (c.k + 1.0);
        c.bk = c.b * c.k;
        c.g = 1.0 / (c.k * c.k + c.k + 1.0);
        c.a1 = 2.0 * (1.0 - c.k * c.k);
        c.a2 = c.k * c.k - c.k + 1.0;
        c.gk2 = c.g * c.k * c.k;
    }
}

double RackEqChannel::allPass (const Coefficients& c, SecondOrderState& s, double x) noexcept
{
    const double w = x - c.g * (c.a1 * s.w1 + c.a2 * s.w2);
    // The numerator repeats the denominator's coefficients in reverse order, so the magnitude is 1
    // at every frequency and only the phase changes.
    const double y = c.g * (c.a2 * w + c.a1 * s.w1) + s.w2;
    s.w2 = s.w1;
    s.w1 = w;
    return y;
}

void RackEqChannel::process (const float* in, float* out, int numSamples) noexcept
{
    // Targets set since the last block take effect now, whole.
    std::array<double, numBands> targets {};
    for (auto& ramp : ramps)
        ramp.update();
    for (int b = 0; b < numBands; ++b)
        targets[(size_t) b] = (double) ramps[(size_t) std::min (b, topBandIndex)].getTarget();
    auto& level = ramps[levelIndex];

    std::array<double, numBands> band {};
    for (int i = 0; i < numSamples; ++i)
    {
        double x = (double) in[i];

        // Analysis, top crossover first: each splits off the band above it.
        for (int j = 0; j < numCrossovers; ++j)
        {
            const auto& c = coefficients[(size_t) j];
            auto& s = crossovers[(size_t) j];

            const double h1 = c.bk * (x - s.highPass1.x1) + c.a * s.highPass1.y1;
            s.highPass1.x1 = x;
            s.highPass1.y1 = h1;
            const double wh = h1 - c.g * (c.a1 * s.highPass2.w1 + c.a2 * s.highPass2.w2);
            const double high = c.gk2 * (wh - 2.0 * s.highPass2.w1 + s.highPass2.w2);
            s.highPass2.w2 = s.highPass2.w1;
            s.highPass2.w1 = wh;

            const double l1 = c.b * (x + s.lowPass1.x1) + c.a * s.lowPass1.y1;
            s.lowPass1.x1 = x;
            s.lowPass1.y1 = l1;
            const double wl = l1 - c.g * (c.a1 * s.lowPass2.w1 + c.a2 * s.lowPass2.w2);
            const double low = c.g * (wl + 2.0 * s.lowPass2.w1 + s.lowPass2.w2);
            s.lowPass2.w2 = s.lowPass2.w1;
            s.lowPass2.w1 = wl;

            // Crossover 0 fills band 10 and crossover 9 fills band 1.
            band[(size_t) (numBands - 1 - j)] = high;
            x = low;
        }
        band[0] = x;

        // Phase equalisation against the crossovers below each band.
        for (int b = 2; b < numBands; ++b)
        {
            auto& states = allPasses[(size_t) b];
            double y = band[(size_t) b];
            // Band 2 needs only crossover 9, while band 10 runs through crossovers 1 to 9. Bands 0
            // and 1 both leave crossover 9 and need no alignment.
            for (int m = 0, j = numBands - b; j < numCrossovers; ++m, ++j)
                y = allPass (coefficients[(size_t) j], states[(size_t) m], y);
            band[(size_t) b] = y;
        }

        double sum = 0.0;
        for (int b = 0; b < numBands; ++b)
        {
            auto& g = smoothedGains[(size_t) b];
            // The factors act per sample whatever the rate: from 0 towards a target of 1 the gain
            // reaches 0.632 after 1000 samples, about 23 ms at 44100 Hz.
            g = bandSmoothing * g + bandSmoothingInput * targets[(size_t) b];
            sum += g * band[(size_t) b];
        }
        out[i] = (float) sum * level.getNext();
    }
}
} // namespace qor
