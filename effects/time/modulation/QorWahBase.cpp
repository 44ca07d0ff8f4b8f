#include "effects/time/modulation/QorWahBase.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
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

QorWahBase::QorWahBase (double sampleRate, const WahImage& image) : QorEffectDsp (sampleRate), peakDecay (image.peakDecay)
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
    const double gain16 = static_cast<double> (outputGain.load()) * 16.0;

    auto& st = state;
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = kit::flushInput (in[0][i]);

        st.position = kit::glide (st.position, targetPosition, g);
        st.sensitivity = kit::glide (st.sensitivity, targetSensitivity, g);
        st.response = kit::glide (st.response, targetResponse, g);

        // Detector: a one-pole high-pass, then a peak follower smoothed by the response.
        st.h = kit::denormalGuard (pole * st.h + (a0 * x + a1 * st.xPrev));
        st.xPrev = x;
        const float d = static_cast<float> (std::min (1.0, std::abs (32.0 * static_cast<double> (st.sensitivity) * static_cast<double> (st.h))));
        st.peak = std::max (st.peak * peakDecay, d);
        st.envelope = kit::denormalGuard (static_cast<float> (static_cast<double> (st.envelope) * (1.0 - static_cast<double> (st.response))
                                                              + static_cast<double> (st.peak * st.response)));

        const float p = (invert ? 1.0f - st.envelope : st.envelope) + st.position;
        const float q = std::abs (p) * std::abs (p) * std::abs (p);
        const float r = 1.0f - q;
        st.q = q;

        const double heelShare = 1.0 - static_cast<double> (q);
        const auto coeffR = static_cast<float> (static_cast<double> (heelR) * heelShare + static_cast<double> (toeR * q));
        const auto coeffF = static_cast<float> (static_cast<double> (heelF) * heelShare + static_cast<double> (toeF * q));

        // Resonator: the all-pass inside a one-sample feedback loop.
        const float u = x - coeffF * x - coeffF * st.s;
        st.s = kit::denormalGuard (coeffR * st.s + (st.uPrev - coeffR * u));
        st.uPrev = u;

        const float y = kit::denormalGuard ((((bc0 * st.s + bc1 * st.x1) + bc2 * st.x2) + bb1 * st.y1) + bb2 * st.y2);
        st.x2 = st.x1;
        st.x1 = st.s;
        st.y2 = st.y1;
        st.y1 = y;

        // The boost fades out towards the toe.
        const auto z = static_cast<float> (gain16 * static_cast<double> (st.s + (y - st.s) * r));
        out[0][i] = kit::clampUnit (2.0f * z - std::abs (z) * z);
    }
}
} // namespace qor
