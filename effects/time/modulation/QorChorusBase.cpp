#include "effects/time/modulation/QorChorusBase.h"

#include "effects/model/kit/ModelKit.h"
#include "effects/time/modulation/ModulationSweep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

namespace qor
{
QorChorusBase::QorChorusBase (double sampleRate, const Voicing& v)
    : QorEffectDsp (sampleRate), voicing (v),
      // The sweep never reads closer than the base delay (its share of the width is never
      // negative). A chunk stays two samples shorter: one for the line's write, which trails
      // the audio by a sample, one for the rounding of a sweep at rest at 0.
      chunkSamples (std::clamp (static_cast<int> (v.baseDelay * blockRate) - 2, 1, maxChunk))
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

    // Glides that have come to rest stay where they are for the whole block.
    const auto& now = state;
    const bool glidesSettled = kit::glideSettled (now.increment, incTarget, glide)
                               && kit::glideSettled (now.manualShare, shareTarget, glide)
                               && kit::glideSettled (now.feedback, fbTarget, glide)
                               && kit::glideSettled (now.manualPosition, positionTarget, glide)
                               && kit::glideSettled (now.mix, mixLevelTarget, glide);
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
        // In chunks, each in passes: the inputs read and summed; the sweep, which fetches the
        // line's taps; the audio through the high-pass, the saturation, the line input and its
        // filter; the outputs mixed. The sweep runs a chunk ahead, in the same loop as the audio
        // of the chunk before, so that its chain of roundings and the audio's overlap instead of
        // one waiting for the other. Its taps lie behind what the audio has written: the shortest
        // delay is longer than a chunk.
        const int chunk = chunkSamples;
        struct Sweep
        {
            std::array<float, maxChunk> taps, mixes, feedbacks;
        };
        std::array<Sweep, 2> sweeps;
        std::array<float, maxChunk> lefts, rights, wets, lineInputs;
        std::array<double, maxChunk> monos;

        auto sweepStep = [&] (int i, Sweep& sw, std::uint32_t chunkWriteIndex) noexcept {
            if constexpr (gliding)
            {
                s.increment = kit::glide (s.increment, targetInc, g);
                s.manualShare = kit::glide (s.manualShare, targetShare, g);
                s.feedback = kit::glide (s.feedback, targetFeedback, g);
                s.manualPosition = kit::glide (s.manualPosition, targetPosition, g);
                s.mix = kit::glide (s.mix, targetMix, g);
                sw.mixes[(size_t) i] = s.mix;
                sw.feedbacks[(size_t) i] = s.feedback;
            }

            // The tap fetched at the previous sample.
            sw.taps[(size_t) i] = s.tap0 + (s.tap1 - s.tap0) * s.fraction;

            const auto writeIndex = chunkWriteIndex + (std::uint32_t) i;
            const float delay = (s.lfo * v.sweepWidth + v.baseDelay) * blockRate;
            const auto whole = static_cast<std::uint32_t> (delay);
            s.tap0 = ring[(writeIndex - whole) & mask];
            s.tap1 = ring[(writeIndex - whole - 1) & mask];
            s.fraction = delay - static_cast<float> (whole);

            s.phase += gliding ? sweep::phaseStep (s.increment) : step;
            float tri = sweep::triangle (s.phase);
            if constexpr (cubic)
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
        };

        auto audioStep = [&] (int i, const Sweep& sw) noexcept {
            // The tap high-passed and soft-saturated.
            const float tap = sw.taps[(size_t) i];
            s.highPass = kit::denormalGuard (v.hpB1 * s.highPass + (a0 * tap + a1 * s.previousTap));
            s.previousTap = tap;
            const double x = 2.0 * static_cast<double> (s.highPass);
            const auto shaped = static_cast<float> (2.0 * x - x * std::abs (x));
            const float wet = 0.5f * std::clamp (shaped, -1.0f, 1.0f);
            wets[(size_t) i] = wet;

            // The line input: the mono sum plus feedback, limited so the loop stays bounded.
            const float feedback = gliding ? sw.feedbacks[(size_t) i] : s.feedback;
            const double sum = monos[(size_t) i] + static_cast<double> (feedback) * static_cast<double> (wet);
            lineInputs[(size_t) i] = kit::clampUnit (static_cast<float> (sum));
        };

        // The line's writing and its input filter, one sample behind the rest of the audio: the
        // filter's own chain then starts from a line input already made.
        auto filterStep = [&] (int i) noexcept {
            ring[s.writeIndex & mask] = s.pending;
            const float u = lineInputs[(size_t) i];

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
            ++s.writeIndex;
        };

        for (int i = 0, first = std::min (chunk, numSamples); i < first; ++i)
            sweepStep (i, sweeps[0], s.writeIndex);

        for (int start = 0, k = 0; start < numSamples; start += chunk, k ^= 1)
        {
            const int n = std::min (chunk, numSamples - start);
            const int nextCount = std::max (0, std::min (chunk, numSamples - start - chunk));
            const std::uint32_t nextWriteIndex = s.writeIndex + (std::uint32_t) n;
            const Sweep& now = sweeps[(size_t) k];
            Sweep& next = sweeps[(size_t) (k ^ 1)];

            for (int i = 0; i < n; ++i)
            {
                lefts[(size_t) i] = kit::flushInput (inL[start + i]);
                rights[(size_t) i] = kit::flushInput (inR[start + i]);
                monos[(size_t) i] = 0.5 * static_cast<double> (lefts[(size_t) i]) + 0.5 * static_cast<double> (rights[(size_t) i]);
            }

            for (int i = 0; i < n; ++i)
            {
                audioStep (i, now);
                if (i > 0)
                    filterStep (i - 1);
                if (i < nextCount)
                    sweepStep (i, next, nextWriteIndex);
            }
            filterStep (n - 1);

            for (int i = 0; i < n; ++i)
            {
                const float left = lefts[(size_t) i], right = rights[(size_t) i], wet = wets[(size_t) i];
                const float mix = gliding ? now.mixes[(size_t) i] : s.mix;
                float outLeft, outRight;
                if constexpr (route == SeparateRightGains)
                {
                    outLeft = left * dry + mix * wet;
                    outRight = right * rightDry + wet * rightWet;
                }
                else if constexpr (route == WetOnBoth)
                {
                    outLeft = left * dry + mix * wet;
                    outRight = right * dry + mix * wet;
                }
                else if constexpr (route == WetInverted)
                {
                    outLeft = left * dry + mix * wet;
                    outRight = right * dry - mix * wet;
                }
                else
                {
                    outLeft = left * dry;
                    outRight = mix * wet;
                }
                outL[start + i] = kit::clampUnit (outLeft);
                outR[start + i] = kit::clampUnit (outRight);
            }
        }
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
