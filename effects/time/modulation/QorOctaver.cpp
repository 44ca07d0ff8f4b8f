/*
 * Makes voices one and two octaves below a mono input by flipping the input's sign in time with
 * its own cycles. A low-passed copy drives two peak followers, which together yield one trigger
 * per cycle; the triggers clock two cascaded sign flips. The smoothed flips multiply the
 * unfiltered input, and the result is low-passed and added to the direct sound.
 */
#include "effects/time/modulation/QorOctaver.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor
{
const std::array<ParamDesc, QorOctaver::NumParams> QorOctaver::kParams { {
    { ParamKind::Plain, "Direct", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Octave 1", "", 101.0f, 1.0f, 0.0f, 100.0f, 35.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Octave 2", "", 101.0f, 1.0f, 0.0f, 100.0f, 17.0f, { 1, 0, 0 } },
    { ParamKind::FrequencyHz, "Smooth", "", 30001.0f, 1.0f, 0.0f, 30000.0f, 10000.0f, { 0, 0, 0 } },
} };

QorOctaver::QorOctaver (double sampleRate) : QorEffectDsp (sampleRate)
{
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    setParameterTable (kParams.data(), NumParams);
}

float QorOctaver::levelFor (float value) noexcept
{
    // The curve rises fastest at the low end: a value of 50 gives 0.75 of levelScale.
    const double n = kit::normalise (value, 0.0f, 100.0f);
    return static_cast<float> ((1.0 - (1.0 - n) * (1.0 - n)) * levelScale);
}

void QorOctaver::setParameter (int index, float value)
{
    switch (index)
    {
        case Direct:
        case Octave1:
        case Octave2:
            setParamState (index, kit::normalise (value, 0.0f, 100.0f));
            levelTargets[(size_t) index].store (levelFor (value));
            break;
        case Smooth:
        {
            // The corner is limited to its range before the pole: a negative one would make the
            // square smoothing diverge.
            const float corner = 0.1f * std::clamp (value, kParams[Smooth].min, kParams[Smooth].max);
            setParamState (index, corner);
            // A control value of 10000 means a 1000 Hz corner, so at 44.1 kHz the pole is about
            // 0.867. A corner of 0 gives a pole of 1, which holds the smoothed squares where they
            // are.
            smoothingPole.store (static_cast<float> (std::exp (-2.0 * std::numbers::pi * corner / sampleRate)));
            break;
        }
        default: break;
    }
}

void QorOctaver::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    const float g = getDecayCoefficient();
    const float t0 = levelTargets[0].load(), t1 = levelTargets[1].load(), t2 = levelTargets[2].load();
    const float b = smoothingPole.load();
    auto& s = state;

    for (int i = 0; i < numSamples; ++i)
    {
        s.levels[0] = kit::glide (s.levels[0], t0, g);
        s.levels[1] = kit::glide (s.levels[1], t1, g);
        s.levels[2] = kit::glide (s.levels[2], t2, g);

        const float x = kit::flushInput (in[0][i]);

        // Input state-variable filter, damping 1; its low-pass clocks the divider.
        const float inHp = x - s.inBp - s.inLp;
        s.inBp = kit::denormalGuard (s.inBp + inputFilterG * inHp);
        // Uses the band-pass value just updated, while the high-pass above used last sample's
        // values; this order is part of the filter.
        s.inLp = kit::denormalGuard (s.inLp + inputFilterG * s.inBp);
        const float v = s.inLp;

        const float pos = v > 0.0f ? v : 0.0f;
        s.posPeak *= peakDecay;
        // A peak counts only when it reaches the decayed older one, so a smaller bump within the
        // cycle is ignored.
        const bool renewsPos = s.posPeak <= pos;
        if (renewsPos)
            s.posPeak = pos;

        const float neg = v < -1.0f ? 1.0f : (v < 0.0f ? -v : 0.0f);
        s.negPeak *= peakDecay;
        const bool renewsNeg = s.negPeak <= neg;
        if (renewsNeg)
            s.negPeak = neg;

        bool trigger = false;
        // Here armed = 0 means ready to trigger. A negative peak must come between two triggers,
        // which limits them to one per cycle. In full silence, with both peaks at 0, the negative
        // branch wins and nothing triggers.
        if (renewsNeg)
            s.armed = 0.0f;
        else if (renewsPos)
        {
            trigger = s.armed == 0.0f;
            s.armed = 1.0f;
        }

        if (trigger)
        {
            // flip1 changes sign every cycle and flip2 every second cycle, so a 220 Hz note yields
            // 110 Hz and 55 Hz squares.
            s.flip1 = -s.flip1;
            if (s.flip1 > 0.0f)
                s.flip2 = -s.flip2;
        }

        // The weights sum to 1, so the square settles at the flip's level while its edges are
        // rounded, which softens the sign changes.
        s.square1 = kit::denormalGuard ((1.0f - b) * s.flip1 + b * s.square1);
        s.square2 = kit::denormalGuard ((1.0f - b) * s.flip2 + b * s.square2);

        const float voices = s.square1 * x * s.levels[1] + s.square2 * x * s.levels[2];
        const float outHp = voices - s.outBp - s.outLp;
        s.outBp = kit::denormalGuard (s.outBp + outputFilterG * outHp);
        s.outLp = kit::denormalGuard (s.outLp + outputFilterG * s.outBp);

        // Only the octave voices pass through the output filter. The doubling applies to the whole
        // sum, and no clamp follows.
        out[0][i] = 2.0f * (s.levels[0] * x + s.outLp);
    }
}
} // namespace qor
