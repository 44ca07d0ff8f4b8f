#include "effects/time/modulation/QorWahBase.h"

#include "common/dsp/Float4.h"
#include "effects/model/kit/ChainKit.h"
#include "effects/model/kit/GuardLanes.h"
#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace qor
{
const std::array<QorWahBase::VoicingRow, 2> QorWahBase::kVoicings { {
    // toe / heel feedback, output gain, auto-wah toe / heel all-pass (about 2.06 kHz / 400 Hz), boost
    { 0.867771864f, 0.993695378f, 0.234832793f, 0.957267284f, 0.998371482f, 30.0f },
    // about 2.16 kHz / 393 Hz
    { 0.929928422f, 0.995158434f, 0.272705108f, 0.952820063f, 0.998429775f, 50.0f },
} };

QorWahBase::QorWahBase (double sampleRate, const WahImage& image, bool follower)
    : QorEffectDsp (sampleRate), peakDecay (image.peakDecay), hasFollower (follower)
{
    outputGain.store (image.outputGain);
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
}

QorWahBase::BoostCoefficients QorWahBase::designBoost (double frequencyHz, double gainDb, float width, double sampleRate) noexcept
{
    BoostCoefficients c;
    if (gainDb == 0.0)
        return c;
    const double a1 = std::pow (10.0, gainDb / 20.0) - 1.0;
    const auto a = static_cast<float> (a1 + 1.0);
    const double w = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    const double s = std::sin (w), co = std::cos (w);
    // A cut widens the band by its gain so that boost and cut mirror each other.
    const float k = width * (gainDb < 0.0 ? a : 1.0f);
    const double twoK = 2.0 * static_cast<double> (k);
    c.b1 = static_cast<float> (4.0 * static_cast<double> (k) * co / (twoK + s));
    c.b2 = static_cast<float> (-(twoK - s) / (twoK + s));
    const double t = (1.0 + static_cast<double> (c.b2)) * a1;
    c.c0 = static_cast<float> (1.0 + 0.5 * t);
    c.c1 = -c.b1;
    c.c2 = static_cast<float> (-0.5 * t - static_cast<double> (c.b2));
    return c;
}

QorWahBase::BoostCoefficients QorWahBase::getBoost() const noexcept
{
    return { c0.load(), c1.load(), c2.load(), b1.load(), b2.load() };
}

void QorWahBase::updateBoost() noexcept
{
    const auto c = designBoost (getParamState (BoostFrequency), getParamState (BoostGain), getParamState (BoostWidth),
                                static_cast<double> (getSampleRate()));
    c0.store (c.c0);
    c1.store (c.c1);
    c2.store (c.c2);
    b1.store (c.b1);
    b2.store (c.b2);
}

void QorWahBase::applyVoicing()
{
    const auto& row = kVoicings[kit::roundHalfEven (getParamState (Voicing)) == 0 ? 0 : 1];
    toeFeedback.store (row.toeFeedback);
    heelFeedback.store (row.heelFeedback);
    outputGain.store (row.outputGain);
    // Straight to the setter: the stored values of entries 5 to 7 stay as the player left them.
    setParameter (BoostFrequency, 100.0f);
    setParameter (BoostGain, row.boostGainTenths);
    setParameter (BoostWidth, 5.0f);
}

void QorWahBase::setCommonParameter (int index, float value)
{
    if (index < Voicing || index >= NumParams)
        return;
    const auto& desc = getParamTable()[index];
    switch (index)
    {
        case Voicing:
            setParamState (index, value);
            applyVoicing();
            break;
        case DetectorCut:
        {
            const float hz = std::clamp (value, desc.min, desc.max);
            setParamState (index, hz);
            const double e = std::exp (-2.0 * std::numbers::pi * static_cast<double> (hz) / static_cast<double> (getSampleRate()));
            hpA0.store (static_cast<float> ((1.0 + e) / 2.0));
            hpA1.store (static_cast<float> (-(1.0 + e) / 2.0));
            hpB1.store (static_cast<float> (e));
            break;
        }
        case BoostFrequency:
            setParamState (index, std::clamp (value, desc.min, desc.max));
            updateBoost();
            break;
        case BoostGain:
        case BoostWidth:
            setParamState (index, std::clamp (value, desc.min, desc.max) * 0.1f);
            updateBoost();
            break;
        default: break;
    }
}

void QorWahBase::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0)
        return;

    const float g = getDecayCoefficient();
    const float targetPosition = positionTarget.load(), targetSensitivity = sensitivityTarget.load();
    const float targetResponse = responseTarget.load();
    const bool invert = inverted.load();
    const float a0 = hpA0.load(), a1 = hpA1.load(), pole = hpB1.load();
    const float heelR = heelAllPass.load(), toeR = toeAllPass.load();
    const float heelF = heelFeedback.load(), toeF = toeFeedback.load();
    const float bc0 = c0.load(), bc1 = c1.load(), bc2 = c2.load(), bb1 = b1.load(), bb2 = b2.load();
    // Scaling by 16 is exact, and the product of two floats is exact in double, so rounding it to
    // float once is the single-precision product.
    const float gain16 = outputGain.load() * 16.0f;
    const float* input = in[0];
    float* output = out[0];

    // A local copy, so the compiler can keep the state in registers: the output may alias it.
    State st = state;

    // Settled glides stay where they are for the whole block; with the follower's sensitivity at
    // rest on 0 and nothing left in its peak and envelope (the pedal model once its glides have
    // landed), the envelope stays 0 and the sweep does not move either.
    const bool glidesSettled = kit::glideSettled (st.position, targetPosition, g)
                               && kit::glideSettled (st.sensitivity, targetSensitivity, g)
                               && kit::glideSettled (st.response, targetResponse, g);
    const bool sweepAtRest = glidesSettled && st.sensitivity == 0.0f && st.peak == 0.0f && st.envelope == 0.0f;

    auto sweepFor = [&] (float envelope) noexcept {
        const float p = (invert ? 1.0f - envelope : envelope) + st.position;
        const float q = std::abs (p) * std::abs (p) * std::abs (p);
        const double heelShare = 1.0 - static_cast<double> (q);
        const auto allPass = static_cast<float> (static_cast<double> (heelR) * heelShare + static_cast<double> (toeR * q));
        const auto feedback = static_cast<float> (static_cast<double> (heelF) * heelShare + static_cast<double> (toeF * q));
        return Sweep { q, 1.0f - q, allPass, feedback, allPass * (1.0f + feedback) };
    };

    // The resonator (the all-pass inside a one-sample feedback loop) and the boost; returns the
    // boost's output y and leaves the resonator's in st.s.
    auto resonate = [&] (float x, const Sweep& sw) noexcept {
        // v = R s' + (u' - R u) with u = (x - F x) - F s' is, but for rounding, R (1 + F) s' +
        // (u' - R (x - F x)), which is ready two products and a sum earlier: it tells the guard
        // v's sign.
        const float a = x - sw.feedback * x;
        const float u = a - sw.feedback * st.s;
        const float guess = sw.guessGain * st.s + (st.uPrev - sw.allPass * a);
        st.s = kit::denormalGuardWithSignOf (sw.allPass * st.s + (st.uPrev - sw.allPass * u), guess);
        st.uPrev = u;

        const float y = kit::denormalGuard ((((bc0 * st.s + bc1 * st.x1) + bc2 * st.x2) + bb1 * st.y1) + bb2 * st.y2);
        st.x2 = st.x1;
        st.x1 = st.s;
        st.y2 = st.y1;
        st.y1 = y;
        return y;
    };

    // The boost fades out towards the toe, then the output gain and the soft clipper.
    auto shape = [gain16] (float s, float y, float r) noexcept {
        const float z = gain16 * (s + (y - s) * r);
        return kit::clampUnit (2.0f * z - std::abs (z) * z);
    };

    // The detector's high-pass runs whatever the sensitivity, so that it is in step when the
    // sensitivity rises; a model without a follower (the pedal) has its sensitivity at 0 for
    // good, where the detector's output only ever meets a product with 0, and does not run it.
    auto detect = [&] (float x) noexcept {
        if (! hasFollower)
            return;
        st.h = kit::denormalGuard (pole * st.h + (a0 * x + a1 * st.xPrev));
        st.xPrev = x;
    };

    if (sweepAtRest)
    {
        // The sweep of the last resting block, unless what it was computed from has changed.
        auto& rest = restingSweep;
        auto same = [] (float a, float b) noexcept { return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b); };
        if (! (rest.valid && same (rest.position, st.position) && same (rest.heelR, heelR) && same (rest.toeR, toeR)
               && same (rest.heelF, heelF) && same (rest.toeF, toeF) && rest.invert == invert))
            rest = { st.position, heelR, toeR, heelF, toeF, invert, true, sweepFor (0.0f) };
        const Sweep sw = rest.sweep;
        st.q = sw.q;

        // The recursions run a chunk at a time, keeping their two outputs; the output stage, which
        // has no state, then takes the chunk four samples at a time (the same operations per
        // sample), so that the loop around the resonator's recursion carries less other work.
        // The whole chunk's input is read before any of its output is written (they may alias).
        constexpr int chunk = 64;
        std::array<float, chunk> sOut, yOut;
        using cmn::Float4;
        const Float4 gain4 = Float4::broadcast (gain16), r4 = Float4::broadcast (sw.r), two = Float4::broadcast (2.0f);
        for (int start = 0; start < numSamples; start += chunk)
        {
            const int n = std::min (chunk, numSamples - start);
            for (int i = 0; i < n; ++i)
            {
                const float x = kit::flushInput (input[start + i]);
                detect (x);
                yOut[(size_t) i] = resonate (x, sw);
                sOut[(size_t) i] = st.s;
            }
            int i = 0;
            for (; i + 4 <= n; i += 4)
            {
                const Float4 s4 = Float4::load (sOut.data() + i), y4 = Float4::load (yOut.data() + i);
                const Float4 z = gain4 * (s4 + (y4 - s4) * r4);
                kit::clampUnit (two * z - Float4::abs (z) * z).store (output + start + i);
            }
            for (; i < n; ++i)
                output[start + i] = shape (sOut[(size_t) i], yOut[(size_t) i], sw.r);
        }
        state = st;
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = kit::flushInput (input[i]);

        if (! glidesSettled)
        {
            st.position = kit::glide (st.position, targetPosition, g);
            st.sensitivity = kit::glide (st.sensitivity, targetSensitivity, g);
            st.response = kit::glide (st.response, targetResponse, g);
        }

        // Detector: a one-pole high-pass, then a peak follower smoothed by the response.
        detect (x);
        const float d = static_cast<float> (std::min (1.0, std::abs (32.0 * static_cast<double> (st.sensitivity) * static_cast<double> (st.h))));
        st.peak = std::max (st.peak * peakDecay, d);
        st.envelope = kit::denormalGuard (static_cast<float> (static_cast<double> (st.envelope) * (1.0 - static_cast<double> (st.response))
                                                              + static_cast<double> (st.peak * st.response)));

        const Sweep sw = sweepFor (st.envelope);
        st.q = sw.q;
        const float y = resonate (x, sw);
        output[i] = shape (st.s, y, sw.r);
    }
    state = st;
}
} // namespace qor
