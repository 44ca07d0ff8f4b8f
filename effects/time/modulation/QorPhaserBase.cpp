#include "effects/time/modulation/QorPhaserBase.h"

#include "effects/model/kit/GuardLanes.h"
#include "effects/model/kit/ModelKit.h"
#include "effects/model/kit/ModulationSpeedTable.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace qor
{
QorPhaserBase::QorPhaserBase (double sampleRate) : QorEffectDsp (sampleRate)
{
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
}

float QorPhaserBase::rateFromTable (const std::array<float, 101>& table, float value, float limit) noexcept
{
    return table[(size_t) kit::scaledSpeedIndex (value, limit)];
}

void QorPhaserBase::applySpeed() noexcept
{
    const double rate = getParamState (0);
    incrementTarget.store (static_cast<float> (rate * 512.0 / static_cast<double> (blockRate)));
}

void QorPhaserBase::applySweepSmoothing (int index) noexcept
{
    const double hz = getParamState (index);
    sweepSmoothing.store (static_cast<float> (std::exp (-2.0 * std::numbers::pi * hz / static_cast<double> (getSampleRate()))));
}

void QorPhaserBase::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    for (int start = 0; start < numSamples; start += maxChunk)
        processChunk (in[0] + start, out[0] + start, std::min (maxChunk, numSamples - start));
}

/*  The stages run skewed: while sample i goes through the sweep and stages 1 and 2 (the feedback
    loop, which has to run in sample order), stage 3 takes sample i - 1, stage 4 sample i - 2 and
    so on to stage 10 at sample i - 8, each from what the stage before it gave at the previous
    step. The eight stages then work on independent samples and overlap instead of waiting on one
    another; every stage still computes the same products and sums, in the same order, sample after
    sample, so the output is the one the plain cascade gives, bit for bit. The chunk ends with the
    late stages catching up, so nothing waits across blocks. */
void QorPhaserBase::processChunk (const float* input, float* output, int n) noexcept
{
    const float g = getDecayCoefficient();
    const float targetInc = incrementTarget.load(), targetDepthC = depthComplementTarget.load();
    const float targetFeedback = feedbackTarget.load(), targetCentre = centreTarget.load();
    const float c = sweepSmoothing.load(), offset = coefficientOffset.load(), scale = coefficientScale.load();
    const float dry = dryGain.load(), wet = wetGain.load();
    const int selector = stageSelector.load();

    // Held in locals so the compiler can keep them in registers: the output may alias anything.
    State s = state;
    const bool glidesSettled = kit::glideSingleSettled (s.increment, targetInc, g)
                               && kit::glideSingleSettled (s.depthComplement, targetDepthC, g)
                               && kit::glideSingleSettled (s.feedback, targetFeedback, g)
                               && kit::glideSingleSettled (s.centre, targetCentre, g);

    constexpr int numLate = numStages - 2;   // stages 3 to 10, run skewed
    std::array<float, maxChunk> x, x0, coefficient, y2, y4;
    std::array<float, maxChunk + 1> y10;
    std::array<float, numLate> lateOut, lateIn;  // each late stage's last output, and its last input
    for (int j = 0; j < numLate; ++j)
    {
        lateOut[(size_t) j] = s.y[(size_t) j + 2];
        lateIn[(size_t) j] = s.y[(size_t) j + 1];
    }
    const float y4BeforeChunk = s.y[3];

    // No stage carries the denormal guard: every DSP thread runs with flush-to-zero, which ends a
    // decaying stage in exact zeros, and the guard (its copysign, add and subtract) was about a
    // quarter of the feedback loop's latency (stage 2 to the input and through stages 1 and 2
    // again, each stage now a product, two sums and the limit).
    auto stage = [] (float coeff, float held, float inPrev, float inNow) noexcept {
        return kit::clampUnit (coeff * held + (inPrev - coeff * inNow));
    };

    // Late stage j (stage j + 3) at sample i - 1 - j, its input from the stage before it; run from
    // the last stage down, so each reads what the stage before gave at the previous step.
    auto lateStage = [&] (int i, int j) noexcept {
        const int m = i - 1 - j;
        const float inNow = j == 0 ? y2[(size_t) m] : lateOut[(size_t) j - 1];
        const float next = stage (coefficient[(size_t) m], lateOut[(size_t) j], lateIn[(size_t) j], inNow);
        lateIn[(size_t) j] = inNow;
        lateOut[(size_t) j] = next;
        if (j == 1)
            y4[(size_t) m] = next;
        else if (j == numLate - 1)
            y10[(size_t) m] = next;
    };
    auto lateStages = [&] (int i, int first, int last) noexcept {
        for (int j = last; j >= first; --j)
            lateStage (i, j);
    };
    // Once every late stage has a sample to take, the eight run as two four-lane groups: lane j
    // holds stage j + 3 at sample i - 1 - j, and its input is lane j - 1's output of the previous
    // step, so the inputs are the outputs moved up one lane with stage 2's output entering.
    // Coefficients are kept newest first as well, so four neighbouring lanes load in one go.
    std::array<float, maxChunk + numLate> newestFirst;
    auto newestFirstAt = [&] (int m) noexcept { return newestFirst.data() + (maxChunk - 1 - m); };
    using cmn::Float4;
    Float4 outLow = Float4::zero(), outHigh = Float4::zero(), inLow = Float4::zero(), inHigh = Float4::zero();
    auto loadLanes = [&] {
        outLow = Float4::load (lateOut.data());
        outHigh = Float4::load (lateOut.data() + 4);
        inLow = Float4::load (lateIn.data());
        inHigh = Float4::load (lateIn.data() + 4);
    };
    auto storeLanes = [&] {
        outLow.store (lateOut.data());
        outHigh.store (lateOut.data() + 4);
        inLow.store (lateIn.data());
        inHigh.store (lateIn.data() + 4);
    };
    auto allLateStages = [&] (int i) noexcept {
        const Float4 nowLow = Float4::shiftUp (outLow, y2[(size_t) i - 1]);
        const Float4 nowHigh = Float4::shiftUpFrom (outHigh, outLow);
        const Float4 coeffLow = Float4::load (newestFirstAt (i - 1));
        const Float4 coeffHigh = Float4::load (newestFirstAt (i - 1) + 4);
        outLow = kit::clampUnit (coeffLow * outLow + (inLow - coeffLow * nowLow));
        outHigh = kit::clampUnit (coeffHigh * outHigh + (inHigh - coeffHigh * nowHigh));
        inLow = nowLow;
        inHigh = nowHigh;
        y4[(size_t) i - 2] = outLow.second();
        y10[(size_t) i - 1 - (numLate - 1)] = outHigh.fourth();
    };

    for (int i = 0; i < n; ++i)
    {
        if (! glidesSettled)
        {
            s.increment = kit::glideSingle (s.increment, targetInc, g);
            s.depthComplement = kit::glideSingle (s.depthComplement, targetDepthC, g);
            s.feedback = kit::glideSingle (s.feedback, targetFeedback, g);
            s.centre = kit::glideSingle (s.centre, targetCentre, g);
        }

        const float xi = kit::flushInput (input[i]);
        x[(size_t) i] = xi;

        const float step = (s.increment * (1.0f / 256.0f)) * 2147483648.0f;
        s.phase += static_cast<std::uint32_t> (static_cast<std::int32_t> (step));

        // A triangle 0 -> 1 -> 0, shaped to dwell near the bottom of the sweep.
        const float u = std::abs (static_cast<float> (static_cast<std::int32_t> (s.phase)) * (1.0f / 2147483648.0f));
        const float shaped = u * std::min (1.0f, 2.0f * u * u);
        const float parked = s.centre * s.centre;
        const float target = shaped + (parked - shaped) * s.depthComplement;
        s.lfo = kit::denormalGuard (c * s.lfo + (1.0f - c) * target);

        const float a = offset - s.lfo * scale;
        s.coefficient = a;
        coefficient[(size_t) i] = a;
        *newestFirstAt (i) = a;

        const float x0i = kit::clampUnit (xi + s.feedback * s.y[1]);
        x0[(size_t) i] = x0i;
        const float y1Next = stage (a, s.y[0], s.x0, x0i);
        const float y2Next = stage (a, s.y[1], s.y[0], y1Next);
        s.x0 = x0i;
        s.y[0] = y1Next;
        s.y[1] = y2Next;
        y2[(size_t) i] = y2Next;

        if (i > numLate)
        {
            allLateStages (i);
        }
        else if (i == numLate)
        {
            loadLanes();
            allLateStages (i);
        }
        else
        {
            lateStages (i, 0, i - 1);
        }
    }
    if (n > numLate)
        storeLanes();
    for (int i = n; i < n + numLate; ++i)
        lateStages (i, i - n, std::min (i - 1, numLate - 1));

    // A changed mix glides per sample: a step in the dry and wet gains clicks.
    if (! s.mixPlaced)
    {
        s.dry = dry;
        s.wet = wet;
        s.mixPlaced = true;
    }
    const bool mixSettled = s.dry == dry && s.wet == wet;
    for (int i = 0; i < n; ++i)
    {
        if (! mixSettled)
        {
            s.dry = kit::glideTo (s.dry, dry, g);
            s.wet = kit::glideTo (s.wet, wet, g);
        }
        const float dryNow = s.dry, wetNow = s.wet;
        float result;
        if (selector == 0)
            result = dryNow * x0[(size_t) i] + wetNow * y2[(size_t) i];
        else if (selector > 0)
            result = dryNow * x0[(size_t) i] + wetNow * (i == 0 ? y4BeforeChunk : y4[(size_t) i - 1]);
        else
            result = dryNow * x[(size_t) i] + wetNow * y10[(size_t) i];
        output[i] = kit::clampUnit (result);
    }

    for (int j = 0; j < numLate; ++j)
        s.y[(size_t) j + 2] = lateOut[(size_t) j];
    state = s;
}
} // namespace qor
