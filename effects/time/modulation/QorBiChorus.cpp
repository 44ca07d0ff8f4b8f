/*
 * Runs a stereo signal through two swept delay lines, wired side by side or one after the other.
 * The setters turn control values into targets, which process loads once per block; speeds, depth,
 * resonance and mix then glide towards them sample by sample. Each sample first forms the voices
 * from taps fetched one sample earlier, then writes the pending inputs to the ring, fetches new
 * taps, prepares the next pending inputs and steps the LFOs. That order sets the total delay, so
 * moving a step changes the sound.
 */
#include "effects/time/modulation/QorBiChorus.h"

#include "effects/model/kit/ModelKit.h"
#include "effects/model/kit/ModulationSpeedTable.h"
#include "effects/time/modulation/ModulationSweep.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor
{
namespace
{
// The LFO centre (where a sweep settles as depth falls to 0) and the dry gain of this model.
constexpr float lfoCentre = 0.0f;
constexpr float dryGain = 1.0f;

/** The smoothed LFO: the depth-scaled triangle through the one-pole low-pass of coefficient c. */
inline float sweepStep (float lfo, std::uint32_t phase, float depthComplement, float c) noexcept
{
    // With the centre at 0 this is tri * (1 - depthComplement): a triangle of 0.8 with a
    // complement of 0.57 aims the smoother at 0.344.
    const float tri = sweep::triangle (phase);
    return sweep::smooth (lfo, tri + (lfoCentre - tri) * depthComplement, c);
}

/** One sample of the low cut: input product and sum in double, history products in float. */
inline float lowCut (float x, float& xPrev, float& yPrev, float a0, float a1, float b1) noexcept
{
    const double sum = static_cast<double> (a0) * static_cast<double> (x) + static_cast<double> (a1 * xPrev)
                       + static_cast<double> (b1 * yPrev);
    // The output feeds back through b1, so a fading tail would sink into denormal numbers without
    // the guard.
    const float y = kit::denormalGuard (static_cast<float> (sum));
    xPrev = x;
    yPrev = y;
    return y;
}
} // namespace

const std::array<ParamDesc, QorBiChorus::NumParams> QorBiChorus::kParams { {
    { ParamKind::FrequencyHz, "Speed A", "", 101.0f, 1.0f, 0.0f, 100.0f, 33.0f, { 1, 1, 1 } },
    { ParamKind::Plain, "Depth", "", 101.0f, 1.0f, 0.0f, 100.0f, 43.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Reso", "", 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, { 1, 0, 0 } },
    { ParamKind::FrequencyHz, "Speed B", "", 101.0f, 1.0f, 0.0f, 100.0f, 38.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Mode", "", 4.0f, 1.0f, 0.0f, 3.0f, 1.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 56.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::Switch, "Trigger 1", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Switch, "Trigger 2", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Low Cut", "", 991.0f, 1.0f, 10.0f, 1000.0f, 80.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Sweep Smoothing", "", 2001.0f, 1.0f, 0.0f, 2000.0f, 93.0f, { 0, 0, 0 } },
} };

QorBiChorus::QorBiChorus (double sampleRate) : QorEffectDsp (sampleRate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    // The block has to exist before the ring is built, because the ring works directly on memory
    // inside it.
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    ring = kit::DelayRing (reinterpret_cast<float*> (getModelData() + ringOffset), ringFrames, 2);
    setParameterTable (kParams.data(), NumParams);
}

void QorBiChorus::setSpeed (int index, float value, kit::RelaxedFloat& target) noexcept
{
    // 0..99 spans the whole table: 99 and 100 both reach its last entry.
    const float rate = kit::modulationSpeedTable[(size_t) kit::scaledSpeedIndex (value, kit::scaledSpeedLimit)];
    setParamState (index, rate);
    // At a blockRate of 44100, 1 Hz gives an increment of about 0.01161, or 97391 phase steps per
    // sample: one turn of the 32-bit phase per second.
    target.store (static_cast<float> (static_cast<double> (rate) * 512.0 / static_cast<double> (blockRate)));
}

void QorBiChorus::setMode (float value) noexcept
{
    setParamState (Mode, value);
    // Any value outside 1..3 is the serial wiring.
    const int m = kit::roundHalfEven (static_cast<double> (value));
    const bool isParallelWiring = m >= Parallel && m <= OppositePhase;
    // A negative offset means that voice B runs on its own phase. Half a turn is therefore written
    // 0x7FFFFFFF, one step short, since 0x80000000 would read as negative.
    phaseOffsetB.store (m == SyncedPhase ? 0 : m == OppositePhase ? 0x7FFFFFFF : -1);
    parallel.store (isParallelWiring ? 1 : 0);
    // Parallel lines sweep from 0.5 to 24 ms. Serial ones get half of both values, 0.25 to 12 ms,
    // so that the two in a row span the same total.
    baseDelay.store (isParallelWiring ? 0.0005f : 0.00025f);
    sweepWidth.store (isParallelWiring ? 0.0235f : 0.01175f);
}

void QorBiChorus::setParameter (int index, float value)
{
    switch (index)
    {
        case SpeedA: setSpeed (index, value, incrementTargetA); break;
        // The complement is kept because sweepStep blends towards the centre by it: 0 is the full
        // sweep, 1 none.
        case Depth: depthComplementTarget.store (1.0f - storeNormalised (index, value)); break;
        case Reso:
        {
            const float n = storeNormalised (index, value);
            // The curve rises fast and flattens towards the top: 0.5 gives 0.75, and 1 gives 1.
            resonanceTarget.store (1.0f - (1.0f - n) * (1.0f - n));
            break;
        }
        case SpeedB: setSpeed (index, value, incrementTargetB); break;
        case Mode: setMode (value); break;
        case Mix: mixTarget.store (storeNormalised (index, value)); break;
        case Spare: setParamState (index, value); break;
        case Trigger1:
        // Stores 0 whatever value arrives, so a trigger never stays on.
        case Trigger2: setParamState (index, 0.0f); break;
        case LowCut:
        {
            // Limited to the parameter's range: outside it the filter design has no meaning.
            const float hz = std::clamp (value, kParams[LowCut].min, kParams[LowCut].max);
            setParamState (index, hz);
            const double e = std::exp (-2.0 * std::numbers::pi * hz / static_cast<double> (getSampleRate()));
            // Opposite a0 and a1 cancel a constant input, while the gain at half the sample rate
            // is (1 + e) / (1 + e) = 1. For 80 Hz at 44100, e is about 0.98867 and a0 about
            // 0.99433.
            hpA0.store (static_cast<float> ((1.0 + e) * 0.5));
            hpA1.store (static_cast<float> (-(1.0 + e) * 0.5));
            hpB1.store (static_cast<float> (e));
            break;
        }
        case SweepSmoothing:
        {
            // A negative corner would make the LFO smoother diverge, so the range holds here.
            const float hz = std::clamp (value, kParams[SweepSmoothing].min, kParams[SweepSmoothing].max) * 0.01f;
            setParamState (index, hz);
            // A control of 93 means 0.93 Hz, a coefficient near 0.99987 at 44100. At 0 the
            // coefficient is 1 and the LFO stands still.
            sweepSmoothing.store (static_cast<float> (std::exp (-2.0 * std::numbers::pi * hz / static_cast<double> (getSampleRate()))));
            break;
        }
        default: break;
    }
}

void QorBiChorus::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0)
        return;

    const float g = getDecayCoefficient();
    const float targetIncA = incrementTargetA.load(), targetIncB = incrementTargetB.load();
    const float targetDepthC = depthComplementTarget.load(), targetReso = resonanceTarget.load();
    const float targetMix = mixTarget.load(), c = sweepSmoothing.load();
    const float a0 = hpA0.load(), a1 = hpA1.load(), b1 = hpB1.load();
    const float base = baseDelay.load(), width = sweepWidth.load();
    const std::int32_t offsetB = phaseOffsetB.load();
    const bool isParallelWiring = parallel.load() != 0;
    // Works as a mask only while ringFrames is a power of two.
    constexpr std::uint32_t mask = ringFrames - 1;

    auto& s = state;
    for (int i = 0; i < numSamples; ++i)
    {
        s.incrementA = kit::glide (s.incrementA, targetIncA, g);
        s.depthComplement = kit::glide (s.depthComplement, targetDepthC, g);
        s.resonance = kit::glide (s.resonance, targetReso, g);
        s.incrementB = kit::glide (s.incrementB, targetIncB, g);
        s.mix = kit::glide (s.mix, targetMix, g);

        // Both inputs are read before either output is written, so the buffers may be processed in
        // place.
        const float left = kit::flushInput (in[0][i]);
        const float right = kit::flushInput (in[1][i]);

        const float voiceA = s.tapA0 + (s.tapA1 - s.tapA0) * s.fractionA;
        const float voiceB = s.tapB0 + (s.tapB1 - s.tapB0) * s.fractionB;

        // The inputs prepared in the previous sample enter the ring only now. With the taps also
        // used one sample late, a signal is heard its delay plus 2 samples after it came in.
        ring.write (s.writeIndex, s.pendingA, 0);
        ring.write (s.writeIndex, s.pendingB, 1);

        const float delayA = (s.lfoA * width + base) * blockRate;
        // The cast drops the fraction, which is kept to blend with the next older sample: a delay
        // of 22.05 reads 22 and 23 samples back with a fraction of 0.05. It relies on the delay
        // not being negative.
        const auto mA = static_cast<std::uint32_t> (delayA);
        s.tapA0 = ring.read ((s.writeIndex - mA) & mask, 0);
        s.tapA1 = ring.read ((s.writeIndex - mA - 1) & mask, 0);
        s.fractionA = delayA - static_cast<float> (mA);

        const float delayB = (s.lfoB * width + base) * blockRate;
        const auto mB = static_cast<std::uint32_t> (delayB);
        s.tapB0 = ring.read ((s.writeIndex - mB) & mask, 1);
        s.tapB1 = ring.read ((s.writeIndex - mB - 1) & mask, 1);
        s.fractionB = delayB - static_cast<float> (mB);

        float xA, xB;
        if (isParallelWiring)
        {
            xA = static_cast<float> (static_cast<double> (left) + static_cast<double> (s.resonance) * voiceA);
            xB = right + s.resonance * voiceB;
        }
        else
        {
            // Serial wiring: the halved sum of both sides enters line A, line A feeds line B, and
            // the resonance returns B's voice to A, so the loop spans both lines.
            xA = static_cast<float> (0.5 * left + static_cast<double> (s.resonance) * voiceB + 0.5 * right);
            xB = voiceA;
        }
        // The clamp sits inside the feedback loop, where a resonance near 1 takes almost nothing
        // off a pass. The low cut after it keeps a constant offset from circulating.
        xA = kit::clampUnit (xA);
        xB = kit::clampUnit (xB);

        s.pendingA = lowCut (xA, s.hpXA, s.hpYA, a0, a1, b1);
        s.pendingB = lowCut (xB, s.hpXB, s.hpYB, a0, a1, b1);

        sweep::advancePhase (s.phaseA, s.incrementA);
        s.lfoA = sweepStep (s.lfoA, s.phaseA, s.depthComplement, c);

        // Phase B keeps counting even while voice B follows voice A's phase.
        sweep::advancePhase (s.phaseB, s.incrementB);
        // The unsigned sum wraps as a phase should. In the opposite mode a phase A of 0 gives
        // triangle 0 for voice A and 1 for voice B.
        const std::uint32_t phaseForB = offsetB < 0 ? s.phaseB : s.phaseA + static_cast<std::uint32_t> (offsetB);
        s.lfoB = sweepStep (s.lfoB, phaseForB, s.depthComplement, c);

        out[1][i] = kit::clampUnit (right * dryGain + voiceB * s.mix);
        // In serial wiring both sides carry voice B, since voice A is only the feed of the second
        // line. Mix adds the voices to a full dry signal and does not crossfade.
        out[0][i] = kit::clampUnit (left * dryGain + (isParallelWiring ? voiceA : voiceB) * s.mix);

        // Counts on without being reduced to the ring's length; the wrap at 2^32 is a multiple of
        // any smaller power of two, so the masked reads stay continuous.
        ++s.writeIndex;
    }
}
} // namespace qor
