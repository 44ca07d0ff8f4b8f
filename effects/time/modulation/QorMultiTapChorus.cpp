/*
 * Writes the mean of both inputs into one delay line and adds three moving, interpolated reads of
 * it to the dry channels. setParameter publishes targets; process loads them once per block and
 * glides towards them, so controls move without steps. Within a sample the order is fixed: glide,
 * write the line, advance the phase, then output each tap's earlier fetch before making a new one.
 * The write index moves last.
 */
#include "effects/time/modulation/QorMultiTapChorus.h"

#include "effects/model/kit/ModelKit.h"
#include "effects/time/modulation/ModulationSweep.h"

namespace qor
{
const std::array<ParamDesc, QorMultiTapChorus::NumParams> QorMultiTapChorus::kParams { {
    { ParamKind::FrequencyHz, "Speed", "", 101.0f, 1.0f, 0.0f, 100.0f, 52.0f, { 1, 1, 1 } },
    { ParamKind::Plain, "Depth", "", 101.0f, 1.0f, 0.0f, 100.0f, 92.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Delay", "", 101.0f, 1.0f, 0.0f, 100.0f, 25.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 67.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::FrequencyHz, "Sweep Smoothing", "", 2001.0f, 1.0f, 0.0f, 2000.0f, 300.0f, { 0, 0, 0 } },
} };

QorMultiTapChorus::QorMultiTapChorus (double sampleRate) : QorEffectDsp (sampleRate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    // The block must exist before the line is laid over it. The line takes 131072 * 4 = 524288
    // bytes from byte 400 and ends at 524688, inside the 525604 allocated.
    line = kit::DelayRing (reinterpret_cast<float*> (getModelData() + lineOffset), lineSamples, 1);
    setParameterTable (kParams.data(), NumParams);
}

void QorMultiTapChorus::setParameter (int index, float value)
{
    switch (index)
    {
        case Speed:
        {
            const float rate = sweep::speedRate (value);
            setParamState (index, rate);
            incrementTarget.store (sweep::incrementFor (rate));
            break;
        }
        case Depth:
        {
            // At most 5.86 ms of sweep.
            const float n = storeNormalised (index, value);
            // The result is in seconds: n = 0.92 gives about 4.96 ms, or roughly 219 samples at
            // the block rate.
            depthTarget.store (static_cast<float> (static_cast<double> (n * n) * 0.0058593755));
            break;
        }
        case Delay:
        {
            // At most 6615 samples (150 ms at the block rate).
            const float n = storeNormalised (index, value);
            // The square gives finer control of short delays: n = 0.25 gives 413.4, rounded to 413
            // samples, about 9.4 ms.
            delayOffset.store (kit::roundHalfEven (static_cast<double> (n * n * 6615.0f)));
            break;
        }
        case Mix: mixTarget.store (storeNormalised (index, value)); break;
        case Spare: setParamState (index, value); break;
        case SweepSmoothing:
        {
            const float hz = sweep::smoothingCorner (value);
            setParamState (index, hz);
            sweepSmoothing.store (sweep::smoothingCoefficient (hz, getSampleRate()));
            break;
        }
        default: break;
    }
}

void QorMultiTapChorus::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0)
        return;

    const float g = getDecayCoefficient();
    const float targetInc = incrementTarget.load(), targetDepth = depthTarget.load(), targetMix = mixTarget.load();
    const float c = sweepSmoothing.load();
    const auto offset = static_cast<float> (delayOffset.load());
    // The line length is a power of two, so an AND with this mask wraps an index.
    constexpr std::uint32_t mask = lineSamples - 1;
    // Tap 0 on the phase itself, tap B half a turn away, tap C a quarter turn behind.
    constexpr std::array<std::uint32_t, NumTaps> phaseOffsets { 0u, 0x7FFFFFFFu, static_cast<std::uint32_t> (-0x40000001) };

    auto& s = state;
    // Without this, the first block would start at offset 0 and sweep the taps audibly to the set
    // delay.
    if (! s.offsetPlaced)
    {
        s.offset = s.offsetApproach = offset;
        s.offsetPlaced = true;
    }
    // Kept in locals for the loop: the line's writes could otherwise alias the state.
    double offsetGlide = s.offset, offsetApproach = s.offsetApproach;
    float offsetNow = static_cast<float> (offsetGlide);
    for (int i = 0; i < numSamples; ++i)
    {
        // Once the offset sits exactly on its target both glides are skipped, and offsetNow keeps
        // its last value.
        if (offsetGlide != (double) offset)
        {
            // The taps' speed rises smoothly too: the second glide follows the first.
            offsetApproach = kit::glideToward (offsetApproach, offset, g, 1.0e-4);
            offsetGlide = kit::glideToward (offsetGlide, offsetApproach, g, 1.0e-4);
            offsetNow = static_cast<float> (offsetGlide);
        }
        s.increment = kit::glide (s.increment, targetInc, g);
        s.depth = kit::glide (s.depth, targetDepth, g);
        s.mix = kit::glide (s.mix, targetMix, g);

        const float left = kit::flushInput (in[0][i]);
        const float right = kit::flushInput (in[1][i]);
        // Written before the taps read, so a distance below one sample finds the current input
        // already in place.
        line.write (s.writeIndex, static_cast<float> (0.5 * static_cast<double> (left) + 0.5 * static_cast<double> (right)));

        // The phase step in single precision.
        const float step = (s.increment * (1.0f / 256.0f)) * 2147483648.0f;
        // Steps are whole counts of a 2^32 cycle, and the phase wraps by unsigned overflow. An
        // increment of 0.01 gives 83886 counts, so one cycle takes about 51200 samples. The
        // increment must stay below 256 for the step to fit the signed conversion.
        s.phase += static_cast<std::uint32_t> (static_cast<std::int32_t> (step));

        std::array<float, NumTaps> voices {};
        for (size_t t = 0; t < NumTaps; ++t)
        {
            s.shapes[t] = sweep::smooth (s.shapes[t], sweep::triangle (s.phase + phaseOffsets[t]), c);

            // Each tap's output is the sample fetched at the previous sample; then it fetches anew.
            auto& tap = s.taps[t];
            voices[t] = tap.a0 + (tap.a1 - tap.a0) * tap.fraction;
            // The sweep runs opposite to the shape: a shape of 1 adds no delay, and a shape of 0
            // adds the full depth.
            const auto swept = static_cast<float> (static_cast<double> (s.depth) * (1.0 - static_cast<double> (s.shapes[t])));
            const float distance = swept * blockRate + offsetNow;
            // The conversion to unsigned needs a distance that is not negative, which holds
            // because shapes stay within 0 to 1 and the offset is at least 0. The largest
            // distance, about 6615 + 258 samples, is far shorter than the line.
            const auto whole = static_cast<std::uint32_t> (distance);
            // The subtraction may wrap below zero and the mask brings it back: index 10 with whole
            // = 413 reads slot 130669. For a distance of 413.25, a0 is 413 samples old, a1 is 414,
            // and the fraction weights a1 by 0.25.
            tap.a0 = line.read ((s.writeIndex - whole) & mask);
            tap.a1 = line.read ((s.writeIndex - whole - 1) & mask);
            tap.fraction = distance - static_cast<float> (whole);
        }

        // Tap C is halved because both sides receive it. At full mix and full scale a side can
        // reach 1 + 1 + 0.5 = 2.5.
        const double shared = 0.5 * static_cast<double> (s.mix * voices[TapC]);
        out[0][i] = static_cast<float> (static_cast<double> (left) + (static_cast<double> (voices[Tap0] * s.mix) + shared));
        out[1][i] = static_cast<float> (static_cast<double> (right) + static_cast<double> (s.mix * voices[TapB]) + shared);
        // The index runs freely; 2^32 is a multiple of the line length, so its overflow causes no
        // jump in the masked position.
        ++s.writeIndex;
    }
    // The local glides are written back so that the next block continues from where this one
    // stopped.
    s.offset = offsetGlide;
    s.offsetApproach = offsetApproach;
}
} // namespace qor
