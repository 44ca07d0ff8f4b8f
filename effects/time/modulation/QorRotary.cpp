/*
 * Simulates a rotating speaker by mixing the dry stereo input with a mono voice read from a delay
 * ring. The setters convert control values to targets, and process loads them once per block. For
 * each sample the selected rate passes through the inertia stages to drive a phase, the phase
 * gives one triangle per channel, and each triangle moves that channel's delay tap and sets its
 * voice level. The triangles are smoothed for the delay but used unsmoothed for the level.
 */
#include "effects/time/modulation/QorRotary.h"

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
// The right channel hears the rotor an eighth of a turn (a quarter of half a turn) later.
constexpr auto rightOffset = static_cast<std::uint32_t> (0.25 * 2147483648.0);

/** Fetches a tap d samples behind write position w: the two ring values and the fraction. */
inline void fetchTap (const kit::DelayRing& ring, std::uint32_t w, float d, float& a, float& b, float& fraction) noexcept
{
    // Truncation equals floor here only while d is not negative. A delay of 43.07 reads 43 and 44
    // samples back with fraction 0.07; a delay of 0 reads the sample just written at w. The
    // subtraction is unsigned, so it wraps when w is smaller than the delay.
    const auto whole = static_cast<std::int32_t> (d);
    a = ring.read (w - static_cast<std::uint32_t> (whole));
    b = ring.read (w - static_cast<std::uint32_t> (whole) - 1u);
    fraction = d - static_cast<float> (whole);
}
} // namespace

const std::array<ParamDesc, QorRotary::NumParams> QorRotary::kParams { {
    { ParamKind::FrequencyHz, "Slow", "", 93.0f, 1.0f, 0.0f, 92.0f, 5.0f, { 1, 1, 1 } },
    { ParamKind::Plain, "Doppler", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::FrequencyHz, "Fast", "", 93.0f, 1.0f, 0.0f, 92.0f, 90.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Acceleration", "", 91.0f, 1.0f, 0.0f, 90.0f, 40.0f, { 1, 0, 0 } },
    { ParamKind::Switch, "Speed", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 1, 0 } },
    { ParamKind::Selector, "Division", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::FrequencyHz, "Swirl", "", 2001.0f, 1.0f, 0.0f, 2000.0f, 370.0f, { 0, 0, 0 } },
} };

QorRotary::QorRotary (double sampleRate) : QorEffectDsp (sampleRate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    // The ring lies inside the model's memory block: 131072 floats are 524288 bytes, so from
    // offset 400 it ends at 524688, within the 525604 bytes. Changing ringFrames or ringOffset
    // means checking memoryBlockBytes too.
    ring = kit::DelayRing (reinterpret_cast<float*> (getModelData() + ringOffset), ringFrames, 1);
    setParameterTable (kParams.data(), NumParams);
}

float QorRotary::rateHzFor (float value) noexcept
{
    return rotorRateTable[(size_t) rateTableIndex (value, kParams[Slow].max, (int) rotorRateTable.size())];
}

void QorRotary::setRate (int index, float value, kit::RelaxedFloat& target) noexcept
{
    const float hz = rateHzFor (value);
    setParamState (index, hz);
    // process scales this by 2^31 / 256, so the 512 makes one Hz equal one 2^32 turn per blockRate
    // samples. 5 Hz is stored as about 0.058, and getRotorHz applies the inverse.
    target.store (hz * 512.0f / blockRate);
}

void QorRotary::setParameter (int index, float value)
{
    switch (index)
    {
        case Slow: setRate (index, value, slowTarget); break;
        case Fast: setRate (index, value, fastTarget); break;
        case Doppler:
        {
            const float n = kit::normalise (value, 0.0f, 100.0f);
            setParamState (index, n);
            // In seconds. 50 gives about 3.42 ms, which process turns into 150.7 samples with
            // blockRate.
            dopplerTarget.store (0.00097656262f + 0.00488281288f * n);
            break;
        }
        case Acceleration:
        {
            const double n = kit::normalise (value, 0.0f, 90.0f);
            setParamState (index, static_cast<float> (n));
            // Each speed stage falls by 60 dB of a step in 0.5 s at 0 and in 5 s at 90.
            const double rate = sampleRate;
            const double c0 = std::pow (0.001, 1.0 / (0.5 * rate));
            const double c1 = std::pow (0.001, 1.0 / (5.0 * rate));
            // Interpolates the pole, not the time, along a curve that rises fastest at low values.
            // At 45 the pole is three quarters of the way from c0 to c1, which makes the 60 dB
            // time about 1.5 s.
            inertiaTarget.store (static_cast<float> (c0 + (c1 - c0) * (1.0 - (1.0 - n) * (1.0 - n))));
            break;
        }
        case Speed:
            setParamState (index, value);
            speedSwitch.store (kit::roundHalfEven (static_cast<double> (value)) != 0 ? 1 : 0);
            break;
        case Division: setParamState (index, value); break;  // recorded for the editor only
        case Swirl:
        {
            // Limited to its range: a negative corner would make the swing smoothing diverge.
            const float corner = 0.01f * std::clamp (value, kParams[Swirl].min, kParams[Swirl].max);
            setParamState (index, corner);
            // The corner is a hundredth of the value, so 370 means 3.7 Hz, a pole near 0.99947 at
            // 44100 Hz. At 0 the pole is 1 and the smoothed triangles hold their last value, which
            // stops the delay swing while the level keeps moving.
            swirlPole.store (static_cast<float> (std::exp (-2.0 * std::numbers::pi * corner / sampleRate)));
            break;
        }
        default: break;
    }
}

void QorRotary::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    const float g = getDecayCoefficient();
    const float tSlow = slowTarget.load(), tFast = fastTarget.load();
    const float tDoppler = dopplerTarget.load(), tInertia = inertiaTarget.load();
    const float b = swirlPole.load();
    const bool fast = speedSwitch.load() != 0;
    auto& s = state;

    for (int i = 0; i < numSamples; ++i)
    {
        s.slow = kit::glide (s.slow, tSlow, g);
        s.doppler = kit::glide (s.doppler, tDoppler, g);
        s.fast = kit::glide (s.fast, tFast, g);
        s.inertia = kit::glide (s.inertia, tInertia, g);

        const float x0 = kit::flushInput (in[0][i]);
        const float x1 = kit::flushInput (in[1][i]);
        const std::uint32_t w = s.writeIndex;
        // Written before the taps are fetched, because the delay can shrink to 0 and then reads
        // this very sample.
        ring.write (w, 0.5f * x0 + 0.5f * x1);

        // Rotor inertia: three cascaded one-pole stages, so the speed never overshoots.
        const float a = s.inertia;
        float stageInput = fast ? s.fast : s.slow;
        for (auto& stage : s.speed)
        {
            // Each stage takes the value the stage before it has just produced. With a between 0
            // and 1 the result lies between the stage's input and its old value.
            stage = kit::denormalGuard (stageInput * (1.0f - a) + stage * a);
            stageInput = stage;
        }
        s.phase += static_cast<std::uint32_t> (static_cast<std::int32_t> (s.speed[2] * 0.00390625f * 2147483648.0f));

        const float ua = sweep::triangle (s.phase);
        const float ub = std::min (1.0f, sweep::triangle (s.phase + rightOffset));
        s.triangleR = kit::denormalGuard (ub * (1.0f - b) + s.triangleR * b);
        s.triangleL = kit::denormalGuard (ua * (1.0f - b) + s.triangleL * b);

        // The taps fetched in the sample before.
        const float ya = s.tapL0 + (s.tapL1 - s.tapL0) * s.fractionL;
        // Both voices must be formed before fetchTap overwrites the stored taps and fractions.
        // This adds one sample to the delay that fetchTap is given.
        const float yb = s.tapR0 + (s.tapR1 - s.tapR0) * s.fractionR;

        // The delay is doppler * (1 - triangle): the full depth at triangle 0 and none at 1.
        fetchTap (ring, w, (s.doppler - s.triangleL * s.doppler) * blockRate, s.tapL0, s.tapL1, s.fractionL);
        fetchTap (ring, w, (s.doppler - s.triangleR * s.doppler) * blockRate, s.tapR0, s.tapR1, s.fractionR);

        // The voice gain runs from 0.5 to 1.5, and the cube keeps it low for much of the turn: a
        // triangle of 0.5 gives just 0.625. The voice is loudest near the half turn, towards which
        // the delay shortens.
        out[0][i] = baseGain * x0 + (baseGain + ua * ua * ua) * ya;
        out[1][i] = baseGain * x1 + (baseGain + ub * ub * ub) * yb;

        // Wraps at 2^32, a multiple of ringFrames, so the position modulo the ring length stays
        // continuous.
        ++s.writeIndex;
    }
}
} // namespace qor
