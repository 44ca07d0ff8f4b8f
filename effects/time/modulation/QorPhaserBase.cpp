#include "effects/time/modulation/QorPhaserBase.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor
{
QorPhaserBase::QorPhaserBase (double sampleRate) : QorEffectDsp (sampleRate)
{
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
}

float QorPhaserBase::rateFromTable (const std::array<float, 101>& table, float value, float limit) noexcept
{
    const float share = std::clamp (value, 0.0f, limit) / limit;
    return table[(size_t) kit::roundHalfEven (100.0 * static_cast<double> (share))];
}

void QorPhaserBase::applySpeed() noexcept
{
    const double rate = getParamState (0);
    incrementTarget.store (static_cast<float> (rate * 512.0 / static_cast<double> (blockRate)));
}

void QorPhaserBase::applySweepSmoothing (int index) noexcept
{
    const double hz = getParamState (index);
    sweepSmoothing.store (static_cast<float> (std::exp (-2.0 * std::numbers::pi * hz / static_cast<double> (getSampleRate()))));
}

void QorPhaserBase::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0)
        return;

    const float g = getDecayCoefficient();
    const float targetInc = incrementTarget.load(), targetDepthC = depthComplementTarget.load();
    const float targetFeedback = feedbackTarget.load(), targetCentre = centreTarget.load();
    const float c = sweepSmoothing.load(), offset = coefficientOffset.load(), scale = coefficientScale.load();
    const float dry = dryGain.load(), wet = wetGain.load();
    const int selector = stageSelector.load();

    auto& s = state;
    for (int i = 0; i < numSamples; ++i)
    {
        s.increment = kit::glideSingle (s.increment, targetInc, g);
        s.depthComplement = kit::glideSingle (s.depthComplement, targetDepthC, g);
        s.feedback = kit::glideSingle (s.feedback, targetFeedback, g);
        s.centre = kit::glideSingle (s.centre, targetCentre, g);

        const float x = kit::flushInput (in[0][i]);

        const float step = (s.increment * (1.0f / 256.0f)) * 2147483648.0f;
        s.phase += static_cast<std::uint32_t> (static_cast<std::int32_t> (step));

        // A triangle 0 -> 1 -> 0, shaped to dwell near the bottom of the sweep.
        const float u = std::abs (static_cast<float> (static_cast<std::int32_t> (s.phase)) * (1.0f / 2147483648.0f));
        const float shaped = u * std::min (1.0f, 2.0f * u * u);
        const float parked = s.centre * s.centre;
        const float target = shaped + (parked - shaped) * s.depthComplement;
        s.lfo = kit::denormalGuard (c * s.lfo + (1.0f - c) * target);

        const float a = offset - s.lfo * scale;
        s.coefficient = a;

        const float x0 = kit::clampUnit (x + s.feedback * s.y[1]);
        const float y4Before = s.y[3];

        float prevIn = s.x0;
        float cur = x0;
        s.x0 = x0;
        for (auto& y : s.y)
        {
            const float next = kit::clampUnit (kit::denormalGuard (a * y + (prevIn - a * cur)));
            prevIn = y;
            y = next;
            cur = next;
        }

        float result;
        if (selector == 0)
            result = dry * x0 + wet * s.y[1];
        else if (selector > 0)
            result = dry * x0 + wet * y4Before;
        else
            result = dry * x + wet * s.y[numStages - 1];
        out[0][i] = kit::clampUnit (result);
    }
}
} // namespace qor
