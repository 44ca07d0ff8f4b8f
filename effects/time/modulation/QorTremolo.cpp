/*
 * Chops a stereo signal with a smoothed on/off gate driven by a phase accumulator. setParameter
 * stores targets for rate, depth, spread, level and edge, which process loads once per block;
 * rate, depth and level then glide per sample. The phase is compared with a threshold to open or
 * close each channel's gate, a one-pole filter rounds the steps, and the cubed result is blended
 * with a floor that the depth sets. Spread moves the right channel's phase and also changes the
 * threshold, so it affects both channels.
 */
#include "effects/time/modulation/QorTremolo.h"

#include "effects/model/kit/ModelKit.h"
#include "effects/time/modulation/ModulationSweep.h"
#include "effects/time/modulation/RotorRateTable.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor
{
namespace
{
/** The control glide with the sum and the guard in double precision. */
inline float glideDouble (float now, float target, float g) noexcept
{
    // g weighs the old value, so a g closer to 1 means a slower glide.
    const double sum = static_cast<double> (g * now) + static_cast<double> (1.0f - g) * static_cast<double> (target);
    return static_cast<float> (kit::denormalGuard (sum));
}

/** How far the phase is from the start of its turn: 0 at the start, 1 half a turn on. */
inline float gatePosition (std::uint32_t phase) noexcept
{
    return std::min (1.0f, sweep::triangle (phase));
}
} // namespace

const std::array<ParamDesc, QorTremolo::NumParams> QorTremolo::kParams { {
    { ParamKind::FrequencyHz, "Rate", "", 91.0f, 1.0f, 0.0f, 90.0f, 82.0f, { 1, 1, 1 } },
    { ParamKind::Plain, "Depth", "", 101.0f, 1.0f, 0.0f, 100.0f, 42.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Spread", "", 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Division", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::FrequencyHz, "Edge", "", 2001.0f, 1.0f, 0.0f, 2000.0f, 480.0f, { 0, 0, 0 } },
} };

QorTremolo::QorTremolo (double sampleRate) : QorEffectDsp (sampleRate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    setParameterTable (kParams.data(), NumParams);
}

float QorTremolo::rateHzFor (float value) noexcept
{
    return tremoloRateTable[(size_t) rateTableIndex (value, kParams[Rate].max, (int) tremoloRateTable.size())];
}

void QorTremolo::setParameter (int index, float value)
{
    switch (index)
    {
        case Rate:
        {
            const float hz = rateHzFor (value);
            setParamState (index, hz);
            // process multiplies this by 2^31 / 256, so 1 Hz advances the phase by 2^32 / 44100
            // per sample, one turn per second at that rate.
            incrementTarget.store (hz * 512.0f / blockRate);
            break;
        }
        // Stores what is left of the gain, not the depth; process squares it into the floor. Depth
        // 42 gives 0.58 and a floor of about 0.34. Depth 100 gives a floor of 0, and Depth 0 a
        // floor of 1, at which the gate has no effect.
        case Depth: depthComplementTarget.store (1.0f - storeNormalised (index, value)); break;
        case Spread:
        {
            const float n = storeNormalised (index, value);
            rightOffset.store (n);
            // The gate is open from the threshold upwards. At Spread 0 that is 0.15625, open for
            // about 84% of the turn with both channels together; at 100 it is 0.5, open for half
            // the turn with the channels alternating.
            threshold.store (0.15625f + 0.34375f * n);
            break;
        }
        // process doubles this, so the gain runs from 0.5 to 2; a Level of 50 gives 0.625 and a
        // gain of 1.25.
        case Level: levelTarget.store (0.25f + 0.75f * storeNormalised (index, value)); break;
        case Division: setParamState (index, value); break;  // recorded for the editor only
        case Edge:
        {
            // Limited to its range: a negative corner would make the edge smoothing diverge.
            const float corner = 0.01f * std::clamp (value, kParams[Edge].min, kParams[Edge].max);
            setParamState (index, corner);
            // Edge 480 means a corner of 4.8 Hz and a pole near 0.99932 at 44100 Hz. At 0 the pole
            // is 1, so the gates hold their last value.
            edgePole.store (static_cast<float> (std::exp (-2.0 * std::numbers::pi * corner / sampleRate)));
            break;
        }
        default: break;
    }
}

void QorTremolo::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    const float g = getDecayCoefficient();
    const float tIncrement = incrementTarget.load(), tDepthC = depthComplementTarget.load(), tLevel = levelTarget.load();
    // Held in double for the smoothing below, where 1 - b can be very small.
    const double b = edgePole.load();
    const float gateThreshold = threshold.load();
    // Spread 100 is exactly half a turn (2^31), past the int range, so the offset is formed in 64 bits.
    const auto offset = static_cast<std::uint32_t> (static_cast<std::int64_t> (rightOffset.load() * 2147483648.0f));
    auto& s = state;

    for (int i = 0; i < numSamples; ++i)
    {
        s.increment = glideDouble (s.increment, tIncrement, g);
        s.depthComplement = glideDouble (s.depthComplement, tDepthC, g);
        s.level = glideDouble (s.level, tLevel, g);

        const float x0 = kit::flushInput (in[0][i]);
        const float x1 = kit::flushInput (in[1][i]);

        s.phase += static_cast<std::uint32_t> (static_cast<std::int32_t> (2147483648.0f * s.increment * 0.00390625f));
        // Reaching the threshold exactly counts as open. The phase plus offset on the right wraps
        // at 2^32, which is a full turn.
        const double q0 = gateThreshold - gatePosition (s.phase) <= 0.0f ? 1.0 : 0.0;
        const double q1 = gateThreshold - gatePosition (s.phase + offset) <= 0.0f ? 1.0 : 0.0;

        // The result stays between 0 and 1, because it mixes a 0 or 1 with the old gate and b lies
        // in that range.
        s.gateL = static_cast<float> (kit::denormalGuard (q0 * (1.0 - b) + static_cast<double> (s.gateL) * b));
        s.gateR = static_cast<float> (kit::denormalGuard (q1 * (1.0 - b) + static_cast<double> (s.gateR) * b));

        const float d = s.floorGain;
        const float cubeL = s.gateL * s.gateL * s.gateL, cubeR = s.gateR * s.gateR * s.gateR;
        // The bracket equals d + (1 - d) * cube: d with the gate closed, 1 with it open. With d =
        // 0.25 and a gate of 0.5 the cube is 0.125 and the bracket 0.34375.
        out[0][i] = kit::clampUnit (2.0f * x0 * (cubeL + d - cubeL * d) * s.level);
        out[1][i] = kit::clampUnit (2.0f * x1 * (cubeR + d - cubeR * d) * s.level);

        // Updated after the outputs, so a depth change reaches the floor one sample later.
        s.floorGain = s.depthComplement * s.depthComplement;
    }
}
} // namespace qor
