/*
 * Turns a sensitivity into a gain floor and an opening scale, then applies one gain to two
 * channels under the control of a key signal. For each sample the key feeds two peak followers:
 * one gives the gain's goal, the other the share of the distance covered towards it, and the
 * gliding floor is added on top. setSensitivity and process share only two atomics, read once per
 * block, so a change made during a block is heard from the next one.
 */
#include "effects/stomps/dynamics/NoiseReducerCore.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qor
{
const float NoiseReducerCore::fastDecay = std::bit_cast<float> (0x3F7FD402u); // 0.99932873
const float NoiseReducerCore::slowDecay = std::bit_cast<float> (0x3F7FF002u); // 0.99975598

namespace
{
constexpr float slowScale = 1.0f;
constexpr float keyScale = 1.0f;
constexpr double slowestRate = 0.00011337868;  // 1/8820 per sample
constexpr double slowestRemainder = 0.99988663;
} // namespace

void NoiseReducerCore::setSensitivity (float sensitivity, bool hardCurve) noexcept
{
    const float f = std::clamp (sensitivity, 0.0f, 1.0f);
    // A sensitivity of 0.5 gives g = 0.25, or 0.0625 with the hard curve. At 1 the floor is 0, but
    // the scale keeps its small offset, so a key can still open the gain.
    float g = (1.0f - f) * (1.0f - f);
    if (hardCurve)
        g = g * g;
    openScale.store (0.974975705f * g + 0.0249939002f);
    floorGain.store (0.999969602f * g);
}

void NoiseReducerCore::process (const float* inL, const float* inR, const float* key, float* outL, float* outR,
                                int n, bool hardCurve, float glideCoefficient) noexcept
{
    const float open = openScale.load();
    const float floorTarget = floorGain.load();
    if (! floorStarted)
    {
        floorNow = floorTarget;
        floorStarted = true;
    }

    for (int i = 0; i < n; ++i)
    {
        const float keySample = key != nullptr ? kit::flushInput (key[i]) : 0.0f;
        const float e = std::min (std::abs (keySample * keyScale), 1.0f);

        fastEnvelope *= fastDecay;
        // The negated test also catches a NaN envelope, which would otherwise stay for good.
        if (! (fastEnvelope > e))
            fastEnvelope = e;
        slowEnvelope *= slowDecay;
        if (! (slowEnvelope > e))
            slowEnvelope = e;

        const float openProduct = fastEnvelope * open;
        const float rateProduct = slowEnvelope * slowScale;
        double o = std::clamp (4096.0 * openProduct, 0.0, 1.0);
        double t = std::clamp (16.0 * rateProduct, 0.0, 1.0);
        double u;
        if (hardCurve)
        {
            o = (o * o) * (o * o);
            t = (t * t) * (t * t);
            // A slow envelope of 0.005 gives t = 0.08 and a fourth power near 0.00004, below the
            // limit. Without this lower bound a silent key would leave the gain almost frozen
            // instead of closing.
            if (t < slowestRate)
            {
                t = slowestRate;
                u = slowestRemainder;
            }
            else
            {
                u = 1.0 - t;
            }
        }
        else
        {
            u = 1.0 - t;
        }

        const double w = kit::denormalGuard (o * t + u * static_cast<double> (reducerGain));
        reducerGain = static_cast<float> (w);
        if (floorNow != floorTarget)
            floorNow = kit::glideTo (floorNow, floorTarget, glideCoefficient);
        const double gain = std::clamp (static_cast<double> (floorNow) + w, 0.0, 1.0);

        const double left = inL != nullptr ? kit::flushInput (inL[i]) : 0.0f;
        const double right = inR != nullptr ? kit::flushInput (inR[i]) : 0.0f;
        if (outL != nullptr)
            outL[i] = static_cast<float> (left * gain);
        if (outR != nullptr)
            outR[i] = static_cast<float> (gain * right);
    }
}
} // namespace qor
