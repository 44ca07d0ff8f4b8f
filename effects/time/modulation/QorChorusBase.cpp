#include "effects/time/modulation/QorChorusBase.h"

#include "effects/model/kit/ModelKit.h"
#include "effects/time/modulation/ModulationSweep.h"

#include <algorithm>
#include <cmath>

namespace qor
{
QorChorusBase::QorChorusBase (double sampleRate, const Voicing& v) : QorEffectDsp (sampleRate), voicing (v)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    line = kit::DelayRing (reinterpret_cast<float*> (getModelData() + lineOffset), lineSamples, 1);
    dryGain.store (v.dryGain);
    routing.store (v.routing);
}

void QorChorusBase::setSpeed (int index, float value) noexcept
{
    const float rate = sweep::speedRate (value);
    setParamState (index, rate);
    incrementTarget.store (sweep::incrementFor (rate));
}

void QorChorusBase::setSweepSmoothing (int index, float value) noexcept
{
    const float hz = sweep::smoothingCorner (value);
    setParamState (index, hz);
    sweepSmoothing.store (sweep::smoothingCoefficient (hz, getSampleRate()));
}

void QorChorusBase::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0)
        return;

    const float g = getDecayCoefficient();
    const float targetInc = incrementTarget.load(), targetShare = manualShareTarget.load();
    const float targetFeedback = feedbackTarget.load(), targetPosition = manualPositionTarget.load();
    const float targetMix = mixTarget.load(), c = sweepSmoothing.load();
    const float dry = dryGain.load(), rightDry = rightDryGain.load(), rightWet = rightWetGain.load();
    const std::int32_t route = routing.load();
    const auto& v = voicing;
    const float a0 = v.hpA0, a1 = -v.hpA0;
    constexpr std::uint32_t mask = lineSamples - 1;

    auto& s = state;
    for (int i = 0; i < numSamples; ++i)
    {
        s.increment = kit::glide (s.increment, targetInc, g);
        s.manualShare = kit::glide (s.manualShare, targetShare, g);
        s.feedback = kit::glide (s.feedback, targetFeedback, g);
        s.manualPosition = kit::glide (s.manualPosition, targetPosition, g);
        s.mix = kit::glide (s.mix, targetMix, g);

        const float left = kit::flushInput (in[0][i]);
        const float right = kit::flushInput (in[1][i]);

        // The tap fetched at the previous sample, high-passed and soft-saturated.
        const float tap = s.tap0 + (s.tap1 - s.tap0) * s.fraction;
        s.highPass = kit::denormalGuard (v.hpB1 * s.highPass + (a0 * tap + a1 * s.previousTap));
        s.previousTap = tap;
        const double x = 2.0 * static_cast<double> (s.highPass);
        const auto shaped = static_cast<float> (2.0 * x - x * std::abs (x));
        const float wet = 0.5f * std::clamp (shaped, -1.0f, 1.0f);

        line.write (s.writeIndex, s.pending);

        const float delay = (s.lfo * v.sweepWidth + v.baseDelay) * blockRate;
        const auto whole = static_cast<std::uint32_t> (delay);
        s.tap0 = line.read ((s.writeIndex - whole) & mask);
        s.tap1 = line.read ((s.writeIndex - whole - 1) & mask);
        s.fraction = delay - static_cast<float> (whole);

        float outLeft, outRight;
        switch (route)
        {
            case SeparateRightGains:
                outLeft = left * dry + s.mix * wet;
                outRight = right * rightDry + wet * rightWet;
                break;
            case WetOnBoth:
                outLeft = left * dry + s.mix * wet;
                outRight = right * dry + s.mix * wet;
                break;
            case WetInverted:
                outLeft = left * dry + s.mix * wet;
                outRight = right * dry - s.mix * wet;
                break;
            default:
                outLeft = left * dry;
                outRight = s.mix * wet;
                break;
        }

        // The line input: the mono sum plus feedback, limited so the loop stays bounded.
        const double sum = (0.5 * static_cast<double> (left) + 0.5 * static_cast<double> (right))
                           + static_cast<double> (s.feedback) * static_cast<double> (wet);
        const float u = kit::clampUnit (static_cast<float> (sum));

        // The input low-pass; its output (and so its feedback history) is scaled by 4.
        const double filtered = static_cast<double> (v.b0) * static_cast<double> (u) + static_cast<double> (v.b1 * s.x1)
                                + static_cast<double> (v.b2 * s.x2) + static_cast<double> (v.a1 * s.y1)
                                + static_cast<double> (v.a2 * s.y2);
        const float y = 4.0f * kit::denormalGuard (static_cast<float> (filtered));
        s.x2 = s.x1;
        s.x1 = u;
        s.y2 = s.y1;
        s.y1 = y;
        s.pending = y;

        sweep::advancePhase (s.phase, s.increment);
        float tri = sweep::triangle (s.phase);
        if (v.cubic)
            tri = tri * (tri * tri);
        const float target = tri + (s.manualPosition - tri) * s.manualShare;
        s.lfo = sweep::smooth (s.lfo, target, c);

        // Taken and cleared in one step, so a request made meanwhile is never lost.
        if (phaseSetRequest.load() != 0 && phaseSetRequest.exchange (0) != 0)
        {
            // 1.0 lands on 2^31, the same point of the cycle as -2^31.
            const float position = phaseSetValue.load() * 2147483648.0f;
            s.phase = static_cast<std::uint32_t> (static_cast<std::int64_t> (position));
        }

        out[0][i] = kit::clampUnit (outLeft);
        out[1][i] = kit::clampUnit (outRight);
        ++s.writeIndex;
    }
}
} // namespace qor
