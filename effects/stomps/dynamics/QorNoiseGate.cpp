/*
 * Gates a stereo signal by one of two engines, picked at the start of each block: a per-sample
 * state machine written here, or the reducer core. setParameter turns control values into
 * decibels, flags and limited times; the state machine turns those into linear gains and
 * per-sample steps once per block, so a change takes effect at a block boundary there. The state,
 * ramp, hold counter and floor carry over from block to block and are touched only on the process
 * side.
 */
#include "effects/stomps/dynamics/QorNoiseGate.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>

namespace qor
{
// Rows stand in the order of the Param enum, because setParameter finds the limits of a control by
// its index.
const std::array<ParamDesc, QorNoiseGate::NumParams> QorNoiseGate::kParams { {
    { ParamKind::Plain, "", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 0, 0 } },           // key source
    { ParamKind::Plain, "", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 0, 0 } },           // algorithm
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },      // range
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },      // threshold
    { ParamKind::Plain, "", "", 501.0f, 1.0f, 0.0f, 500.0f, 30.0f, { 0, 0, 0 } },      // attack, ms
    { ParamKind::Plain, "", "", 1995.0f, 1.0f, 5.0f, 2000.0f, 500.0f, { 0, 0, 0 } },   // hold, ms
    { ParamKind::Plain, "", "", 1995.0f, 1.0f, 5.0f, 2000.0f, 1000.0f, { 0, 0, 0 } },  // release, ms
} };

QorNoiseGate::QorNoiseGate (double sampleRate) : QorEffectDsp (sampleRate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    setParameterTable (kParams.data(), NumParams);
}

void QorNoiseGate::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    const auto& desc = kParams[(size_t) index];
    const float n = kit::normalise (value, desc.min, desc.max);

    switch (index)
    {
        case KeySource:
            setParamState (index, value < 1.0f ? 0.0f : 1.0f);
            break;
        case Algorithm:
            setParamState (index, value < 1.0f ? 0.0f : 1.0f);
            stateMachineMode.store (value < 1.0f);
            // Leaving the state machine requests a reset, so that it starts closed when it is
            // chosen again. The reset itself is left to process, which owns the gate state.
            if (! (value < 1.0f))
                clearPending.store (true);
            break;
        case Range:
            setParamState (index, n);
            // A higher Range means a deeper floor: n of 0 gives -20 dB, 0.5 gives -55 dB and 1
            // gives -90 dB, which runStateMachine turns into full silence.
            rangeDb.store ((1.0f - n) * 70.0f - 90.0f);
            // The core is updated even while the state machine is selected, so a later switch of
            // Algorithm finds it set to the current Range.
            core.setSensitivity (n, hardCurve);
            break;
        case Threshold:
            // The scale is inverted: n of 0 stores -6 dB, 0.5 stores -38 dB and 1 stores -70 dB,
            // so a higher setting opens the gate more easily.
            setParamState (index, (1.0f - n) * 64.0f - 70.0f);
            break;
        default:
            // Times in ms, limited to their range: each ends in a division or a conversion to a
            // sample count.
            setParamState (index, std::clamp (value, desc.min, desc.max));
            break;
    }
}

void QorNoiseGate::process (void*, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (numSamples <= 0 || in == nullptr || out == nullptr)
        return;

    // This comes after the guard above, so an empty block leaves the request pending for the next
    // real one.
    if (clearPending.exchange (false))
    {
        gateState = State::Closed;
        gateRamp = 0.0f;
        holdCounter = 0;
    }

    // Both engines are given in[2] as the key, so the input array needs a third entry although
    // numInputChannels is 2.
    if (stateMachineMode.load())
        runStateMachine (in, out, numSamples);
    else
        core.process (in[0], in[1], in[2], out[0], out[1], numSamples, hardCurve, kit::controlGlideCoefficient (getSampleRate()));
}

void QorNoiseGate::runStateMachine (const float* const* in, float* const* out, int n) noexcept
{
    const bool keyed = getParamState (KeySource) < 1.0f;
    const float thrLin = static_cast<float> (std::pow (10.0, 0.05 * getParamState (Threshold)));
    const float range = rangeDb.load();
    // The lowest range gives exactly 0 rather than a very small gain; -55 dB gives about 0.0018.
    const float floorTarget = range > -90.0f ? static_cast<float> (std::pow (10.0, 0.05 * range)) : 0.0f;
    // The first block takes the floor over directly; otherwise it would glide up from the initial
    // 0.
    if (! floorStarted)
    {
        floorNow = floorTarget;
        floorStarted = true;
    }
    const float sr = getSampleRate();
    const float glideCoefficient = kit::controlGlideCoefficient (sr);
    // A hold of 500 ms at 48 kHz gives 24000 samples.
    const int holdSamples = kit::roundHalfEven (static_cast<double> (getParamState (Hold) * sr) * 0.001);
    // A step is the share of the whole ramp covered in one sample: 30 ms at 48 kHz gives 1/1440,
    // so a closed gate opens in about 1440 samples.
    const float attackMs = getParamState (Attack);
    // An attack of 0 opens in one sample: any step of at least 1 does.
    const float attackStep = attackMs > 0.0f && sr > 0.0f ? 1000.0f / (attackMs * sr) : 1.0f;
    const float releaseStep = sr > 0.0f ? 1000.0f / (getParamState (Release) * sr) : 1.0f;

    const float* inL = in[0];
    const float* inR = in[1];
    const float* key = in[2];
    float* outL = out[0];
    float* outR = out[1];

    for (int i = 0; i < n; ++i)
    {
        // All inputs are read for this sample before an output is written, so an output buffer may
        // be the same as an input buffer.
        const float l = inL != nullptr ? kit::flushInput (inL[i]) : 0.0f;
        const float r = inR != nullptr ? kit::flushInput (inR[i]) : 0.0f;
        // Without the key, the level is the mean of both magnitudes: 0.02 on the left and silence
        // on the right count as 0.01, which stays below a -38 dB threshold (about 0.0126).
        const float level = keyed ? (key != nullptr ? std::abs (kit::flushInput (key[i])) : 0.0f)
                                  : (std::abs (l) + std::abs (r)) * 0.5f;
        const bool above = level >= thrLin;

        if (floorNow != floorTarget)
            floorNow = kit::glideTo (floorNow, floorTarget, glideCoefficient);
        const float floorLin = floorNow;
        float gain = floorLin;
        // The ramp continues from its present value, so reopening during a release does not jump.
        // At a ramp of 0.5 and a floor of 0.1 the gain is 0.55.
        auto openingStep = [&] {
            gateRamp += attackStep;
            const float ramp = std::min (gateRamp, 1.0f);
            if (gateRamp >= 1.0f)
            {
                // The hold is loaded on arrival, so even a burst shorter than the attack gets the
                // full hold.
                holdCounter = holdSamples;
                gateState = State::Open;
            }
            else
            {
                gateState = State::Opening;
            }
            gain = (1.0f - ramp) * floorLin + ramp;
            gateRamp = ramp;
        };
        auto closingStep = [&] {
            gateRamp -= releaseStep;
            if (gateRamp > 0.0f)
            {
                gateState = State::Closing;
            }
            else
            {
                gateRamp = 0.0f;
                gateState = State::Closed;
            }
            gain = (1.0f - gateRamp) * floorLin + gateRamp;
        };

        switch (gateState)
        {
            case State::Closed:
                if (above)
                    openingStep();
                break;
            // The level is not tested here: once begun, an opening runs through to Open.
            case State::Opening:
                openingStep();
                break;
            // The release takes its first step on the sample that finds the counter at 0, so a
            // hold of N keeps N samples below the threshold at unity.
            case State::Open:
                if (above)
                {
                    holdCounter = holdSamples;
                    gain = 1.0f;
                }
                else if (holdCounter > 0)
                {
                    --holdCounter;
                    gain = 1.0f;
                }
                else
                {
                    closingStep();
                }
                break;
            case State::Closing:
                if (above)
                    openingStep();
                else
                    closingStep();
                break;
            default:
                gateState = State::Closed;
                break;
        }

        if (outL != nullptr)
            outL[i] = gain * l;
        if (outR != nullptr)
            outR[i] = gain * r;
    }
}
} // namespace qor
