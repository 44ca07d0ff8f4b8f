/*
 * Multiplies the input by a parabolic-sine carrier, low-passes the product and adds the direct
 * signal. setParameter turns control values into shaped targets; process loads them once per block
 * and glides its own copies towards them sample by sample. The frequency curve is split in two:
 * the setter squares the normalised value and process squares the glided result, which gives the
 * fourth power that carrierHzFor reproduces.
 */
#include "effects/time/modulation/QorRingModulator.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>

namespace qor
{
const std::array<ParamDesc, QorRingModulator::NumParams> QorRingModulator::kParams { {
    { ParamKind::Plain, "Direct", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Ring", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Tone", "", 91.0f, 1.0f, 0.0f, 90.0f, 43.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Frequency", "", 101.0f, 1.0f, 0.0f, 100.0f, 55.0f, { 1, 0, 0 } },
} };

QorRingModulator::QorRingModulator (double sampleRate) : QorEffectDsp (sampleRate)
{
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    setParameterTable (kParams.data(), NumParams);
}

double QorRingModulator::carrierHzFor (float frequencyValue) noexcept
{
    const double n = kit::normalise (frequencyValue, 0.0f, 100.0f);
    // The 0.5 is there because a sample adds rateScale * 2^31 to the phase while a full turn is
    // 2^32. At 100 this gives about 4000 Hz, at 50 a sixteenth of that, about 250 Hz.
    return 0.5 * static_cast<double> (rateScale) * 44100.0 * n * n * n * n;
}

void QorRingModulator::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    const float n = storeNormalised (index, value);
    switch (index)
    {
        case Direct:
        case Ring:
        {
            const double dn = n;
            // Steep at first and flat near the top: 50 gives 0.75 * 0.706 = 0.53.
            const auto level = static_cast<float> ((1.0 - (1.0 - dn) * (1.0 - dn)) * levelScale);
            (index == Direct ? directTarget : ringTarget).store (level);
            break;
        }
        case Tone: toneTarget.store (n * n); break;
        case Frequency: frequencyTarget.store (n * n); break;
        default: break;
    }
}

void QorRingModulator::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    const float g = getDecayCoefficient();
    const float tDirect = directTarget.load(), tRing = ringTarget.load();
    const float tTone = toneTarget.load(), tFrequency = frequencyTarget.load();
    auto& s = state;

    for (int i = 0; i < numSamples; ++i)
    {
        s.direct = kit::glide (s.direct, tDirect, g);
        s.ring = kit::glide (s.ring, tRing, g);
        s.tone = kit::glide (s.tone, tTone, g);
        s.frequency = kit::glide (s.frequency, tFrequency, g);

        const float x = kit::flushInput (in[0][i]);

        s.phase += static_cast<std::uint32_t> (static_cast<std::int32_t> (rateScale * s.frequencyInUse * 2147483648.0f));
        const float e = static_cast<float> (static_cast<std::int32_t> (s.phase)) * (1.0f / 2147483648.0f);
        // e runs from -1 to 1 over a turn: 0.5 gives 1, 0.25 gives 0.75 and -0.5 gives -1.
        const float carrier = 4.0f * e * (1.0f - std::abs (e));

        // Slow carriers fade towards a constant 1.
        const float a = kit::clampUnit (256.0f * s.frequencyInUse);
        // With a = 0.25 and the carrier at -1, m is -0.25 + 0.75 = 0.5. a reaches 1 at Frequency
        // 25, where n^4 is 1/256.
        const float m = kit::clampUnit (kit::clampUnit (carrier) * a + (1.0f - a));
        s.frequencyInUse = s.frequency * s.frequency;

        const float lpG = kit::clampUnit (toneBase + s.tone * toneSpan);
        const float input = m * x * s.ringInUse;
        const float hp = input - s.bp - s.lp;
        // bp comes before lp because lp integrates the new bp; swapping the two changes the
        // filter.
        s.bp = kit::denormalGuard (s.bp + lpG * hp);
        s.lp = kit::denormalGuard (s.lp + lpG * s.bp);
        s.ringInUse = s.ring;

        out[0][i] = 2.0f * (s.direct * x + s.lp);
    }
}
} // namespace qor
