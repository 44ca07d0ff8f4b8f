/*
 * Shifts the phase of each channel with an all-pass section whose delay is the length of a ring
 * inside a fixed line. setParameter publishes normalised Shift and Mix; process loads both once
 * per block, turns Shift into a target length and walks the ring towards it. Slots 0 to
 * currentDelay are in play, and one pointer shared by both channels runs down through them, so
 * slot 0 is followed by slot currentDelay. Resizing therefore has to come before the next read
 * slot is chosen.
 */
#include "effects/stomps/sim/QorPhaseShifter.h"

#include <algorithm>
#include <cmath>

namespace qor
{
const std::array<ParamDesc, QorPhaseShifter::NumParams> QorPhaseShifter::kParams { {
    { ParamKind::Plain, "Shift", "", 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, {} },
    { ParamKind::Selector, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, {} },
} };

QorPhaseShifter::QorPhaseShifter (double sr) : QorEffectDsp (sr)
{
    numInputChannels = numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    setParameterTable (kParams.data(), NumParams);
}

int QorPhaseShifter::delayTarget (float n) noexcept
{
    // Shift at 0.5 gives 0.125 x 1501 = 187.6, cut to 187.
    return (int) (std::pow ((double) n, 3.0) * (double) maxDelay);
}

int QorPhaseShifter::slotsPerPass (int delay, bool growing) noexcept
{
    // From 1000 slots a pass adds up to 1 + 15 = 16 but removes at most 1 + 1 = 2. The leading 1
    // keeps short delays moving.
    return 1 + std::max (0, delay) / (growing ? growingSlotsDivisor : shrinkingSlotsDivisor);
}

void QorPhaseShifter::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    const auto& d = kParams[(size_t) index];
    const float v = value == value ? std::clamp (value, d.min, d.max) : d.min;
    setParamState (index, (v - d.min) / (d.max - d.min));
    shiftValue.exchange (getParamState (Shift));
    mixValue.exchange (getParamState (Mix));
}

void QorPhaseShifter::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0 || in == nullptr || out == nullptr)
        return;

    const int target = delayTarget (shiftValue.load());
    const long double m = (long double) mixValue.load();
    constexpr long double g = allpassCoefficient;

    for (int i = 0; i < numSamples; ++i)
    {
        std::array<long double, 2> x {};
        std::array<double, 2> s {};
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const float* src = in[ch];
            long double xi = src != nullptr ? (long double) src[i] : 0.0L;
            // The replacement reaches the dry path too, since x keeps it for the mix.
            if (xi > -1.2e-38L && xi < 1.2e-38L)
                xi = (long double) dither[ch].next();
            x[ch] = xi;
            const double quarter = (double) (std::abs (xi) / 4.0L);
            s[ch] = xi < 0.0L ? -std::sin (quarter) : std::sin (quarter);
        }

        // From the initial 9001 every target is far enough, so the first sample places the delay
        // outright. After that only a move between 0 and 1501 passes this test.
        if (std::abs (currentDelay - target) > maxDelay - 1)
            currentDelay = target;
        else if (writePosition == 0 && currentDelay != target)
        {
            // The pointer is at the ring's seam: slots added or removed now are read at once,
            // spread one pass apart, instead of piling up at the top while a pass runs.
            const bool growing = currentDelay < target;
            for (int k = slotsPerPass (currentDelay, growing); k > 0 && currentDelay != target; --k)
            {
                if (growing)
                {
                    // The new slot will be played between slot 0 and the old top, so it gets the
                    // mean of those two.
                    for (auto& line : lines)
                        line[(size_t) currentDelay + 1] = (line[0] + line[(size_t) currentDelay]) / 2.0;
                    ++currentDelay;
                }
                else
                {
                    // The top slot is dropped and the one below takes its place, moved halfway
                    // towards slot 0 to soften the joint.
                    for (auto& line : lines)
                        line[(size_t) currentDelay - 1] = (line[0] + line[(size_t) currentDelay - 1]) / 2.0;
                    --currentDelay;
                }
            }
        }

        // The slot read now is the one written on the next sample, which makes its content
        // currentDelay samples old (one sample when the delay is 0). The min catches a pointer
        // left above a ring that a jump has just shortened.
        const int r = writePosition >= 1 ? std::min (writePosition - 1, currentDelay) : currentDelay;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            auto& line = lines[ch];
            // Read before the store below: at delay 0 both use the same slot.
            const double past = line[(size_t) r];
            const long double delayed = (long double) past;
            const long double u = (long double) s[ch] - (long double) ((double) g * past);   // the product in double
            line[(size_t) writePosition] = (double) u;
            const long double y = g * u + delayed;
            // A steady input of 1 enters as sin 0.25 = 0.2474, loses 1 - cos 0.2474 = 0.0304 here
            // and leaves as 4 x 0.2170 = 0.868.
            const long double bend = 1.0L - (long double) std::cos ((double) std::abs (y));
            const long double z = y > 0.0L ? y - bend : y + bend;
            const long double w = 4.0L * z;
            if (out[ch] != nullptr)
                out[ch][i] = (float) (m < 1.0L ? m * w + (1.0L - m) * x[ch] : w);
        }
        writePosition = r;
    }
}
} // namespace qor
