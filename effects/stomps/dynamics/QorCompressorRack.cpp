/*
 * Derives a compressor gain from the averaged, rectified input, working in decibels, and applies
 * it together with an output gain. setParameter maps each value to its unit and stores it in an
 * atomic; process picks the targets up once per block, two of them through ramps and the others as
 * constants for the block. prepare has to run first for any compression: until then the detector
 * coefficients are 0, both levels stay at 0 and the input only takes the output gain.
 */
#include "effects/stomps/dynamics/QorCompressorRack.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qor
{
const std::array<ParamDesc, QorCompressorRack::NumParams> QorCompressorRack::kParams { {
    { ParamKind::Plain, "Threshold", "", 73.0f, 1.0f, 0.0f, 72.0f, 40.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Ratio", "", 20.0f, 1.0f, 0.0f, 19.0f, 4.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Attack", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Release", "", 1001.0f, 1.0f, 0.0f, 1000.0f, 250.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Knee", "", 101.0f, 1.0f, 0.0f, 100.0f, 25.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Output level", "", 41.0f, 1.0f, 0.0f, 40.0f, 0.0f, { 1, 0, 0 } },
} };

void QorCompressorRack::Ramp::setTarget (double value) noexcept
{
    const double diff = std::abs (value - target);
    // process sets the target at every block, so an unchanged value must return here. Otherwise
    // each block would restart the count with a smaller step and the ramp would not end on time.
    if (std::isfinite (value) && std::isfinite (target)
        && (diff <= std::numeric_limits<double>::min()
            || diff <= std::numeric_limits<double>::epsilon() * std::max (std::abs (value), std::abs (target))))
        return;

    if (length <= 0)
    {
        jumpTo (value);
        return;
    }
    target = value;
    remaining = length;
    // Starting from current lets a new target take over in mid-ramp without a jump. At 48 kHz the
    // length is 2400 samples, so a move from -20 to -32 dB goes in steps of -0.005 dB.
    step = (target - current) / length;
}

void QorCompressorRack::Ramp::jumpTo (double value) noexcept
{
    current = target = value;
    remaining = 0;
}

double QorCompressorRack::Ramp::next() noexcept
{
    if (remaining > 0)
    {
        --remaining;
        // The last step takes the target itself, so rounding errors summed over the ramp do not
        // remain.
        current = remaining > 0 ? current + step : target;
    }
    return current;
}

QorCompressorRack::QorCompressorRack (double sampleRate) : QorEffectDsp (sampleRate)
{
    for (auto& t : targets)
        t.store (0.0, std::memory_order_relaxed);
    setParameterTable (kParams.data(), NumParams);
}

double QorCompressorRack::getTarget (int index) const noexcept
{
    return index >= 0 && index < NumParams ? targets[(size_t) index].load (std::memory_order_relaxed) : 0.0;
}

void QorCompressorRack::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    const auto& desc = kParams[(size_t) index];
    const float n = kit::normalise (value, desc.min, desc.max);

    // Each mapped value passes through a float before it becomes the double target.
    float mapped = 0.0f;
    switch (index)
    {
        case Threshold: mapped = static_cast<float> (72.0 * n - 60.0); break;    // -60..+12 dB
        case Ratio: mapped = static_cast<float> (19.0 * n + 1.0); break;          // 1..20
        case Attack: mapped = static_cast<float> (0.075 * n + 0.025); break;      // 25 or 100 ms
        case Release: mapped = n; break;                                          // 0..1 s
        case Knee: mapped = static_cast<float> (20.0 * n); break;                 // 0..20 dB
        default:
        {
            const float db = 40.0f * n - 20.0f;                                   // -20..+20 dB
            mapped = db <= -100.0f ? 0.0f : std::pow (10.0f, 0.05f * db);
            break;
        }
    }
    // The output level reports its linear gain as the state, the other parameters their normalised
    // value. For the output level n = 0.75 means +10 dB, stored as about 3.162.
    setParamState (index, index == OutputLevel ? mapped : n);
    targets[(size_t) index].store (static_cast<double> (mapped), std::memory_order_relaxed);
}

void QorCompressorRack::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDsp::prepare (newBlockSize, newSampleRate);
    // std::clamp would let a NaN through, so a rate that is not finite is replaced before the
    // limits apply. The lower limit of 1 also keeps the divisions below finite.
    const double sr = std::clamp (std::isfinite (newSampleRate) ? newSampleRate : 1.0, 1.0, 192000.0);
    detectorCoeff = std::exp (-10.0 / sr);
    oneMinusDetectorCoeff = 1.0 - detectorCoeff;
    samplePeriod = 1.0 / sr;
    detectorLevel = 0.0;
    envelopeLevel = 0.0;

    const int length = static_cast<int> (std::floor (0.05 * sr));
    thresholdRamp.length = length;
    outputRamp.length = length;
    // Jumping makes the first block after prepare start at the settings already stored instead of
    // ramping towards them.
    thresholdRamp.jumpTo (getTarget (Threshold));
    outputRamp.jumpTo (getTarget (OutputLevel));
}

void QorCompressorRack::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0 || in == nullptr || out == nullptr || out[0] == nullptr)
        return;

    // Until prepare gives them a length, the ramps jump to a new target.
    thresholdRamp.setTarget (getTarget (Threshold));
    outputRamp.setTarget (getTarget (OutputLevel));

    // Times of at least one sample period; a release of 0 thus decays by e^-1 per sample.
    const double attackTime = std::max (getTarget (Attack), samplePeriod);
    const double releaseTime = std::max (getTarget (Release), samplePeriod);
    const double attackCoeff = attackTime > 0.0 ? std::exp (-samplePeriod / attackTime) : 0.0;
    const double releaseCoeff = releaseTime > 0.0 ? std::exp (-samplePeriod / releaseTime) : 0.0;
    const double knee = getTarget (Knee);
    // The small offset avoids a division by 0 with a knee of 0; the full ratio is then reached
    // 0.001 dB above the threshold.
    const double kneeInv = 1.0 / (0.001 + knee);
    const double ratioMinusOne = getTarget (Ratio) - 1.0;

    const float* x = in[0];
    float* y = out[0];
    for (int i = 0; i < numSamples; ++i)
    {
        const double thr = thresholdRamp.next();
        const double input = x != nullptr ? static_cast<double> (x[i]) : 0.0;

        // The offset keeps the level above 0, so the logarithm stays finite on silence.
        detectorLevel = std::abs (input + 1e-20) * oneMinusDetectorCoeff + detectorLevel * detectorCoeff;
        // The envelope follows the averaged level, not the raw input, so attack and release times
        // add to the detector's own smoothing.
        const double c = envelopeLevel < detectorLevel ? attackCoeff : releaseCoeff;
        envelopeLevel = envelopeLevel * c + (1.0 - c) * detectorLevel;
        const double levelDb = 20.0 * std::log10 (envelopeLevel);

        const double makeUp = outputRamp.next();
        // Reduction begins a knee's width below the threshold, and w grows from 0 to ratio - 1
        // across that width. With a threshold of -20 dB, a knee of 5 dB and a ratio of 4, a level
        // of -15 dB gives over = 10, w = 3 and a gain of -30 / 4 = -7.5 dB.
        const double over = std::max (0.0, levelDb + (knee - thr));
        const double w = std::min (std::max (0.0, kneeInv * over), 1.0) * ratioMinusOne;
        const double gainDb = (-w * over) / (w + 1.0);
        y[i] = static_cast<float> (std::pow (10.0, 0.05 * gainDb) * input * makeUp);
    }
}
} // namespace qor
