/*
 * Runs two six-stage all-pass chains whose coefficients follow low-frequency sweeps, wired one
 * after the other or side by side. setParameter converts controls into targets, which process
 * loads once per block and approaches sample by sample. For each sample process moves the phases,
 * derives both coefficients, runs both chains on inputs saved from the sample before, and only
 * then saves the new inputs. That last order gives each chain its one-sample delay.
 */
#include "effects/time/modulation/QorDuoPhase.h"

#include "effects/model/kit/ModelKit.h"
#include "effects/time/modulation/ModulationSweep.h"

#include <algorithm>

namespace qor
{
namespace
{
/** The sweep's shape: a triangle that dwells near the bottom, u * min(1, 2u^2). */
inline float shapedTriangle (std::uint32_t phase) noexcept
{
    const float u = sweep::triangle (phase);
    // Below u = 0.707 the result is 2u^3, above it u itself, and the two meet without a jump. For
    // example u = 0.5 gives 0.25, while u = 0.8 stays 0.8.
    return u * std::min (1.0f, 2.0f * u * u);
}

/** Runs one sample through a chain's six all-pass stages from input x0; returns the last
    stage's output. Stage sums in double, stage 1's history product in single precision. */
inline float allPassCascade (float x0, float a, float& inputHistory, std::array<float, QorDuoPhase::numStages>& y) noexcept
{
    const double ad = static_cast<double> (a);
    float previousIn = inputHistory;
    float current = x0;
    inputHistory = x0;
    // Each stage computes y = -a * x + previous x + a * previous y. One stage's previous output is
    // also the next stage's previous input, so the six values in y plus inputHistory are all the
    // memory the chain needs.
    for (size_t k = 0; k < y.size(); ++k)
    {
        const double held = k == 0 ? static_cast<double> (a * y[k]) : ad * static_cast<double> (y[k]);
        const double sum = -ad * static_cast<double> (current) + static_cast<double> (previousIn) + held;
        const float next = kit::denormalGuard (static_cast<float> (sum));
        // The old output must be saved before it is overwritten, because the next stage needs it
        // as its previous input.
        previousIn = y[k];
        y[k] = next;
        current = next;
    }
    return current;
}
} // namespace

// One row per control, in the order of the Param enum that setParameter switches on.
const std::array<ParamDesc, QorDuoPhase::NumParams> QorDuoPhase::kParams { {
    { ParamKind::FrequencyHz, "Speed A", "", 101.0f, 1.0f, 0.0f, 100.0f, 40.0f, { 1, 1, 1 } },
    { ParamKind::Plain, "Depth", "", 101.0f, 1.0f, 0.0f, 100.0f, 76.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::FrequencyHz, "Speed B", "", 101.0f, 1.0f, 0.0f, 100.0f, 20.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Mode", "", 5.0f, 1.0f, 0.0f, 4.0f, 2.0f, { 0, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::FrequencyHz, "Sweep Smoothing", "", 2001.0f, 1.0f, 0.0f, 2000.0f, 320.0f, { 0, 0, 0 } },
} };

QorDuoPhase::QorDuoPhase (double sampleRate) : QorEffectDsp (sampleRate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    setParameterTable (kParams.data(), NumParams);
}

void QorDuoPhase::setSpeed (int index, float value, kit::RelaxedFloat& target) noexcept
{
    // Parameter state receives the converted rate, not the raw control value, and the increment is
    // derived from that same rate.
    const float rate = sweep::speedRate (value);
    setParamState (index, rate);
    target.store (sweep::incrementFor (rate));
}

void QorDuoPhase::setParameter (int index, float value)
{
    switch (index)
    {
        case SpeedA: setSpeed (index, value, incrementTargets[ChainA]); break;
        case SpeedB: setSpeed (index, value, incrementTargets[ChainB]); break;
        case Depth:
        {
            const float n = storeNormalised (index, value);
            // Stored as a complement: n = 1 gives 0 for the full sweep, n = 0 gives 1 and parks
            // the sweep, and n = 0.76 gives 0.0576.
            depthComplementTarget.store ((1.0f - n) * (1.0f - n));
            break;
        }
        case Feedback:
        {
            const float n = storeNormalised (index, value);
            // The feedback tops out at 0.875, which keeps the loop gain below one around all-pass
            // stages that have unit gain at a steady coefficient. With n = 0.15 it is 0.875 *
            // 0.2775, about 0.243.
            feedbackTarget.store (0.875f * (1.0f - (1.0f - n) * (1.0f - n)));
            break;
        }
        case Mode:
        {
            setParamState (index, value);
            // A value outside the table leaves the wiring as it is.
            const int m = kit::roundHalfEven (static_cast<double> (value));
            if (m >= 0 && m < (int) kModes.size())
            {
                parallel.store (kModes[(size_t) m].parallel ? 1 : 0);
                phaseOffsetB.store (kModes[(size_t) m].phaseOffsetB);
            }
            break;
        }
        case Spare: setParamState (index, value); break;
        case SweepSmoothing:
        {
            const float hz = sweep::smoothingCorner (value);
            setParamState (index, hz);
            // The coefficient is computed from the same corner that was just stored, so the
            // reported value and the audible smoothing agree.
            sweepSmoothing.store (sweep::smoothingCoefficient (hz, getSampleRate()));
            break;
        }
        default: break;
    }
}

void QorDuoPhase::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0)
        return;

    // Targets are loaded once here, so a control change during the block takes effect in the next
    // one.
    const float g = getDecayCoefficient();
    const float targetIncA = incrementTargets[ChainA].load(), targetIncB = incrementTargets[ChainB].load();
    const float targetDepthC = depthComplementTarget.load(), targetFeedback = feedbackTarget.load();
    const float c = sweepSmoothing.load();
    const std::int32_t offsetB = phaseOffsetB.load();
    const bool isParallelWiring = parallel.load() != 0;
    constexpr float parked = centre * centre;

    auto& s = state;
    auto& a = s.chains[ChainA];
    auto& b = s.chains[ChainB];
    for (int i = 0; i < numSamples; ++i)
    {
        a.increment = kit::glide (a.increment, targetIncA, g);
        s.depthComplement = kit::glide (s.depthComplement, targetDepthC, g);
        s.feedback = kit::glide (s.feedback, targetFeedback, g);
        b.increment = kit::glide (b.increment, targetIncB, g);

        // Phase B keeps counting even while LFO B follows LFO A's phase.
        sweep::advancePhase (a.phase, a.increment);
        sweep::advancePhase (b.phase, b.increment);
        // Unsigned addition wraps around the cycle: 0xC0000000 + 0x7FFFFFFF becomes 0x3FFFFFFF. A
        // negative offset is a marker and is never added.
        const std::uint32_t phaseForB = offsetB < 0 ? b.phase : a.phase + static_cast<std::uint32_t> (offsetB);
        // The pairs hold pointers, so the writes below land in the stored state of each chain.
        for (auto [chain, phase] : { std::pair { &a, a.phase }, std::pair { &b, phaseForB } })
        {
            const float shaped = shapedTriangle (phase);
            // Blends from the moving shape towards the resting point: shaped = 0.25 with a
            // complement of 0.0576 gives about 0.293.
            const float target = shaped + (parked - shaped) * s.depthComplement;
            chain->lfo = sweep::smooth (chain->lfo, target, c);
            // An lfo of 0 gives about 0.992 and an lfo of 1 about 0.492. Staying below 1 is what
            // keeps the recursive all-pass stages stable.
            chain->coefficient = coefficientOffset - chain->lfo * coefficientScale;
        }

        // Each chain runs on the input prepared at the previous sample.
        float results[NumChains];
        for (size_t k = 0; k < NumChains; ++k)
        {
            auto& chain = s.chains[k];
            // The last stage still holds its output from the previous sample here, which closes
            // the feedback loop with one sample of delay. Clamping limits what recirculates.
            const float x0 = kit::clampUnit (chain.input + s.feedback * chain.stages[numStages - 1]);
            const float y6 = allPassCascade (x0, chain.coefficient, chain.inputHistory, chain.stages);
            // The two gains add up to about 1.41, so a full-scale signal in phase with the chain's
            // output would pass full scale without the clamp. The dry part is the input without
            // feedback.
            results[k] = kit::clampUnit (wetGain * y6 + dryGain * chain.input);
        }

        const float left = kit::flushInput (in[0][i]);
        const float right = kit::flushInput (in[1][i]);
        if (isParallelWiring)
        {
            a.input = left;
            b.input = right;
            out[0][i] = results[ChainA];
            out[1][i] = results[ChainB];
        }
        else
        {
            a.input = static_cast<float> (0.5 * static_cast<double> (left) + 0.5 * static_cast<double> (right));
            // A's result waits here for the next sample, so in series an input reaches the outputs
            // two samples later, against one in parallel.
            b.input = results[ChainA];
            out[0][i] = results[ChainB];
            out[1][i] = results[ChainB];
        }
    }
}
} // namespace qor
