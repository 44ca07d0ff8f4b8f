#include "effects/time/modulation/QorChorusBase.h"

#include "common/dsp/Float4.h"
#include "effects/model/kit/GuardLanes.h"
#include "effects/model/kit/ModelKit.h"
#include "effects/time/modulation/ModulationSweep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

namespace qor
{
namespace
{
/** Limits to [-limit, limit] as std::clamp does (NaN passes), with the value kept in a vector
    register: a float set into one alone makes a round trip through an integer register. */
inline float limitTo (float v, float limit) noexcept
{
    using cmn::Float4;
    return Float4::minOf (Float4::broadcast (limit), Float4::maxOf (Float4::broadcast (-limit), Float4::broadcast (v))).first();
}

/** The sweep's target at a phase: the triangle (cubed for the flanger) blended with the manual
    position by the manual share. */
template <bool cubic>
inline float sweepTarget (std::uint32_t phase, float position, float share) noexcept
{
    float tri = sweep::triangle (phase);
    if constexpr (cubic)
        tri = tri * (tri * tri);
    return tri + (position - tri) * share;
}
} // namespace

QorChorusBase::QorChorusBase (double sampleRate, const Voicing& v)
    : QorEffectDsp (sampleRate), voicing (v)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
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

    const float glide = getDecayCoefficient();
    const float incTarget = incrementTarget.load(), shareTarget = manualShareTarget.load();
    const float fbTarget = feedbackTarget.load(), positionTarget = manualPositionTarget.load();
    const float mixLevelTarget = mixTarget.load(), smoothing = sweepSmoothing.load();
    const float dryLevel = dryGain.load(), rightDryLevel = rightDryGain.load(), rightWetLevel = rightWetGain.load();
    const std::int32_t route = routing.load();
    const float* inLeft = in[0];
    const float* inRight = in[1];
    float* outLeftChannel = out[0];
    float* outRightChannel = out[1];
    constexpr std::uint32_t mask = lineSamples - 1;

    // The sweep smoother's coefficient glides too: set at once, a step of Sweep Smoothing changed
    // the sweep's speed, and so the tap's pitch, at once.
    if (! state.smoothingPlaced)
    {
        state.smoothing = smoothing;
        state.smoothingPlaced = true;
    }

    // Glides that have come to rest stay where they are for the whole block.
    const auto& now = state;
    const bool glidesSettled = kit::glideSettled (now.increment, incTarget, glide)
                               && kit::glideSettled (now.manualShare, shareTarget, glide)
                               && kit::glideSettled (now.feedback, fbTarget, glide)
                               && kit::glideSettled (now.manualPosition, positionTarget, glide)
                               && kit::glideSettled (now.mix, mixLevelTarget, glide)
                               && now.smoothing == (double) smoothing;
    const std::uint32_t settledStep = sweep::phaseStep (now.increment);

    // One loop for each sweep shape, routing and glide state, each with its choices made.
    auto run = [&] (auto cubicTag, auto routeTag, auto glidingTag) noexcept {
        constexpr bool cubic = decltype (cubicTag)::value;
        constexpr std::int32_t route = decltype (routeTag)::value;
        constexpr bool gliding = decltype (glidingTag)::value;
        // Copies local to this loop: reached through the closure, the compiler would keep them
        // in memory, since the outputs may alias anything.
        State s = state;
        const Voicing v = voicing;
        // The line is one float a frame, so the counter masked is the index.
        float* const ring = reinterpret_cast<float*> (getModelData() + lineOffset);
        const float* const inL = inLeft;
        const float* const inR = inRight;
        float* const outL = outLeftChannel;
        float* const outR = outRightChannel;
        const float g = glide, c = smoothing, dry = dryLevel, rightDry = rightDryLevel, rightWet = rightWetLevel;
        const float targetInc = incTarget, targetShare = shareTarget, targetFeedback = fbTarget;
        const float targetPosition = positionTarget, targetMix = mixLevelTarget;
        const float a0 = v.hpA0, a1 = -v.hpA0;
        const std::uint32_t step = settledStep;
        // In chunks, each in passes: the inputs read and summed; the glides and the sweep's
        // target; one loop for the sample-by-sample work; the outputs mixed. That loop carries
        // three recursions side by side, the sweep's smoother, the wet high-pass and the line's
        // input filter, so that their chains overlap and the work between them (the tap fetch,
        // the saturation, the line input) fills the gaps. The sweep's smoother keeps its
        // rounding exactly (its value moves the tap by up to 683 samples, so its rounding is
        // heard); it is the longest chain, about 15 cycles. The audio path runs in single
        // precision without the denormal guard (flush-to-zero covers it): the conversions to and
        // from double and the guard's additions shared the processor's adders with everything
        // else, and the difference is float rounding, below -128 dB. The tap a sample fetches
        // lies at least the shortest delay behind the line's write, so the line's input filter
        // can run in the same loop.
        std::array<float, maxChunk> lefts, rights, monos, wets, mixes, feedbacks, smoothings;
        std::array<double, maxChunk> pulls;

        // States of the recursions, held in locals through the loops.
        float lfo = s.lfo, tap0 = s.tap0, tap1 = s.tap1, fraction = s.fraction;
        float highPass = s.highPass, previousTap = s.previousTap;
        float x1 = s.x1, x2 = s.x2, pending = s.pending;
        // The filter's output history is kept unscaled and its feedback coefficients scaled by 4
        // instead: the same products, one multiplication fewer on the recursion.
        float h1 = 0.25f * s.y1, h2 = 0.25f * s.y2;
        const float fa1 = 4.0f * v.a1, fa2 = 4.0f * v.a2;
        std::uint32_t writeIndex = s.writeIndex;

        for (int start = 0; start < numSamples; start += maxChunk)
        {
            const int n = std::min (maxChunk, numSamples - start);

            for (int i = 0; i < n; ++i)
            {
                lefts[(size_t) i] = kit::flushInput (inL[start + i]);
                rights[(size_t) i] = kit::flushInput (inR[start + i]);
                monos[(size_t) i] = 0.5f * lefts[(size_t) i] + 0.5f * rights[(size_t) i];
            }

            // The glides and the sweep's target (the LFO blended with the manual position), taken
            // as far as its share of the smoother's step. With the glides at rest and no phase
            // request waiting, a loop without either, which vectorises; a request made while it
            // runs is taken at the next chunk.
            if (gliding || phaseSetRequest.load() != 0)
            {
                for (int i = 0; i < n; ++i)
                {
                    if constexpr (gliding)
                    {
                        s.increment = kit::glide (s.increment, targetInc, g);
                        s.manualShare = kit::glide (s.manualShare, targetShare, g);
                        s.feedback = kit::glide (s.feedback, targetFeedback, g);
                        s.manualPosition = kit::glide (s.manualPosition, targetPosition, g);
                        s.mix = kit::glide (s.mix, targetMix, g);
                        // In double: so close to 1, a float glide stalls far enough short to
                        // keep a frozen sweep creeping.
                        s.smoothing = kit::glideToward (s.smoothing, c, g, 1.0e-10);
                        mixes[(size_t) i] = s.mix;
                        feedbacks[(size_t) i] = s.feedback;
                        smoothings[(size_t) i] = static_cast<float> (s.smoothing);
                    }
                    s.phase += gliding ? sweep::phaseStep (s.increment) : step;
                    pulls[(size_t) i] = sweep::smoothingPull (sweepTarget<cubic> (s.phase, s.manualPosition, s.manualShare),
                                                              gliding ? smoothings[(size_t) i] : c);

                    // Taken and cleared in one step, so a request made meanwhile is never lost.
                    if (phaseSetRequest.load() != 0 && phaseSetRequest.exchange (0) != 0)
                    {
                        // 1.0 lands on 2^31, the same point of the cycle as -2^31.
                        const float position = phaseSetValue.load() * 2147483648.0f;
                        s.phase = static_cast<std::uint32_t> (static_cast<std::int64_t> (position));
                    }
                }
            }
            else
            {
                const std::uint32_t phase = s.phase;
                const float position = s.manualPosition, share = s.manualShare;
                for (int i = 0; i < n; ++i)
                    pulls[(size_t) i] = sweep::smoothingPull (sweepTarget<cubic> (phase + step * (std::uint32_t) (i + 1), position, share), c);
                s.phase = phase + step * (std::uint32_t) n;
            }

            for (int i = 0; i < n; ++i)
            {
                // The tap fetched at the sample before is taken, the next one fetched where the
                // sweep stood, and the sweep smoothed towards its target. The sweep never goes
                // below zero (its target is a blend of values in [0, 1]).
                const float tap = tap0 + (tap1 - tap0) * fraction;
                const float delay = (lfo * v.sweepWidth + v.baseDelay) * blockRate;
                // Below 2^31, so the signed conversion gives the same whole samples.
                const auto whole = static_cast<std::int32_t> (delay);
                const auto read = writeIndex - static_cast<std::uint32_t> (whole);
                tap0 = ring[read & mask];
                tap1 = ring[(read - 1) & mask];
                fraction = delay - static_cast<float> (whole);
                lfo = sweep::smoothNonNegative (lfo, pulls[(size_t) i], gliding ? smoothings[(size_t) i] : c);

                // The tap high-passed and soft-saturated: 0.5 limit (2 x - x |x|) for x = 2 h,
                // formed as limit (2 (h - h |h|), 0.5) (the scalings by powers of two are exact).
                highPass = v.hpB1 * highPass + (a0 * tap + a1 * previousTap);
                previousTap = tap;
                const float bent = highPass - highPass * std::abs (highPass);
                const float wet = limitTo (bent + bent, 0.5f);
                wets[(size_t) i] = wet;

                // The line input: the mono sum plus feedback, limited so the loop stays bounded.
                const float feedback = gliding ? feedbacks[(size_t) i] : s.feedback;
                const float u = kit::clampUnit (monos[(size_t) i] + feedback * wet);

                // The line input low-passed (its output scaled by 4) and written a sample later;
                // the newest feedback term is added last, so the recursion is a product and a sum.
                ring[writeIndex & mask] = pending;
                const float y = v.b0 * u + v.b1 * x1 + v.b2 * x2 + fa2 * h2 + fa1 * h1;
                x2 = x1;
                x1 = u;
                h2 = h1;
                h1 = y;
                pending = 4.0f * y;
                ++writeIndex;
            }

            // The outputs, four samples at a time (each lane the scalar form's operations), the
            // rest one by one.
            auto mixOut = [] (auto left, auto right, auto wet, auto mix, auto dryGain, auto rightDryGain, auto rightWetGain) noexcept {
                if constexpr (route == SeparateRightGains)
                    return std::pair { left * dryGain + mix * wet, right * rightDryGain + wet * rightWetGain };
                else if constexpr (route == WetOnBoth)
                    return std::pair { left * dryGain + mix * wet, right * dryGain + mix * wet };
                else if constexpr (route == WetInverted)
                    return std::pair { left * dryGain + mix * wet, right * dryGain - mix * wet };
                else
                    return std::pair { left * dryGain, mix * wet };
            };
            int i = 0;
            {
                using cmn::Float4;
                const Float4 dry4 = Float4::broadcast (dry), rightDry4 = Float4::broadcast (rightDry);
                const Float4 rightWet4 = Float4::broadcast (rightWet), settledMix = Float4::broadcast (s.mix);
                for (; i + 4 <= n; i += 4)
                {
                    const auto mix = gliding ? Float4::load (mixes.data() + i) : settledMix;
                    const auto [l, r] = mixOut (Float4::load (lefts.data() + i), Float4::load (rights.data() + i),
                                                Float4::load (wets.data() + i), mix, dry4, rightDry4, rightWet4);
                    kit::clampUnit (l).store (outL + start + i);
                    kit::clampUnit (r).store (outR + start + i);
                }
            }
            for (; i < n; ++i)
            {
                const float mix = gliding ? mixes[(size_t) i] : s.mix;
                const auto [l, r] = mixOut (lefts[(size_t) i], rights[(size_t) i], wets[(size_t) i], mix, dry, rightDry, rightWet);
                outL[start + i] = kit::clampUnit (l);
                outR[start + i] = kit::clampUnit (r);
            }
        }

        s.lfo = lfo;
        s.tap0 = tap0;
        s.tap1 = tap1;
        s.fraction = fraction;
        s.highPass = highPass;
        s.previousTap = previousTap;
        s.x1 = x1;
        s.x2 = x2;
        s.y1 = 4.0f * h1;
        s.y2 = 4.0f * h2;
        s.pending = pending;
        s.writeIndex = writeIndex;
        state = s;
    };

    auto withRoute = [&] (auto cubicTag, auto glidingTag) noexcept {
        using R = std::int32_t;
        switch (route)
        {
            case SeparateRightGains: run (cubicTag, std::integral_constant<R, SeparateRightGains> {}, glidingTag); break;
            case WetOnBoth: run (cubicTag, std::integral_constant<R, WetOnBoth> {}, glidingTag); break;
            case WetInverted: run (cubicTag, std::integral_constant<R, WetInverted> {}, glidingTag); break;
            default: run (cubicTag, std::integral_constant<R, DryLeftWetRight> {}, glidingTag); break;
        }
    };
    auto withGlides = [&] (auto cubicTag) noexcept {
        if (glidesSettled)
            withRoute (cubicTag, std::false_type {});
        else
            withRoute (cubicTag, std::true_type {});
    };
    if (voicing.cubic)
        withGlides (std::true_type {});
    else
        withGlides (std::false_type {});
}
} // namespace qor
