#include "effects/time/delay/QorEchoBase.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor
{
namespace
{
constexpr float twoToMinus23 = 1.0f / 8388608.0f;
constexpr double twoTo23 = 8388608.0;
constexpr std::uint32_t ringMask = 0x1FFFF;
} // namespace

QorEchoBase::QorEchoBase (double sampleRate, const EchoVoicing& v) : QorEffectDsp (sampleRate), voicing (v)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    ring = kit::DelayRing (reinterpret_cast<float*> (getModelData() + ringOffset), ringFrames, 1);
}

int QorEchoBase::getMaxDelaySamples() const noexcept
{
    // Room for the older of the two taps and for the modulation's swing above the set time.
    const double depth = (1.0 - (double) voicing.modScale) * twoTo23;
    return static_cast<int> (ringFrames) - 2 - static_cast<int> (std::ceil (depth * 0.5));
}

void QorEchoBase::setDelayTime (int index) noexcept
{
    // Times beyond the parameter's range are taken (the catalogue offers a few), but never beyond
    // what the ring holds: a longer time would wrap round the ring and echo far too early.
    const auto samples = kit::roundHalfEven ((double) (blockRate * stored (index) * 0.001f));
    delaySamples.store (std::clamp (samples, 0, getMaxDelaySamples()));
}

void QorEchoBase::setFeedback (int index) noexcept
{
    const float x = stored (index);
    feedbackTarget.store (x * x);
}

void QorEchoBase::setTone (int index) noexcept
{
    const double x = stored (index);
    svfFreqTarget.store (static_cast<float> (0.070312507 + 0.929687493 * x * x));
}

void QorEchoBase::setMix (int index) noexcept
{
    const float x = stored (index);
    wetTarget.store (x * x);
    dryGain.store (1.0f);
}

void QorEchoBase::setLevel (int index) noexcept
{
    const float x = stored (index);
    levelTarget.store (0.5f * x * x);
}

void QorEchoBase::setLowCutHz (float hz) noexcept
{
    const float sr = getSampleRate() > 0.0f ? getSampleRate() : blockRate;
    hpPoleTarget.store (static_cast<float> (std::exp (-2.0 * std::numbers::pi * hz / sr)));
}

void QorEchoBase::setDelayGlideHz (double hz) noexcept
{
    const double sr = getSampleRate() > 0.0f ? getSampleRate() : blockRate;
    delayGlideCoeff = static_cast<float> (std::exp (-2.0 * std::numbers::pi * hz / sr));
}

void QorEchoBase::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples, true))
        return;
    if (numSamples <= 0)
        return;

    const float c = getDecayCoefficient();
    const float level = levelTarget.load();
    const float delayTarget = static_cast<float> (delaySamples.load()) * twoToMinus23;
    const float feedback = feedbackTarget.load(), tone = svfFreqTarget.load(), pole = hpPoleTarget.load();
    const float wet = wetTarget.load(), dry = dryGain.load(), sensitivity = sensitivityTarget.load();
    const float lfoTarget = static_cast<float> (lfoIncrementTarget.load()) * twoToMinus23;
    const float k = voicing.svfDamping;
    const double depth = 1.0f - voicing.modScale;
    const double glideCoeff = delayGlideCoeff;
    auto& st = state;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x0 = kit::flushInput (in[0][i]);
        const float x1 = in[1] != nullptr ? kit::flushInput (in[1][i]) : x0;
        const float e = in[2] != nullptr ? kit::flushInput (in[2][i]) : 0.0f;

        st.levelNow = kit::glideSingle (st.levelNow, level, c);
        // The two delay glides run in double precision and without the denormal guard: in single
        // precision, and worse on the guard's 2^-30 grid, a time scaled by 2^-23 stalls up to
        // tens of samples short of its target. Their targets never approach zero, so they
        // cannot become denormal.
        st.delayTargetNow = (1.0 - c) * (double) delayTarget + c * st.delayTargetNow;
        st.feedbackNow = kit::glideSingle (st.feedbackNow, feedback, c);
        st.svfFreqNow = kit::glideSingle (st.svfFreqNow, tone, c);
        st.hpB1 = kit::glideSingle (st.hpB1, pole, c);
        st.wetNow = kit::glideSingle (st.wetNow, wet, c);
        st.sensitivityNow = kit::glideSingle (st.sensitivityNow, sensitivity, c);
        st.lfoIncrementNow = kit::glideSingle (st.lfoIncrementNow, lfoTarget, c);

        const float d = st.tapNear + (st.tapFar - st.tapNear) * st.tapFrac;

        const float h = kit::clampUnit (kit::denormalGuard (st.hpA0 * d + st.hpA1 * st.hpXPrev + st.hpB1 * st.hpYPrev));
        st.hpXPrev = d;
        st.hpYPrev = h;
        st.hpA0 = (st.hpB1 + 1.0f) * 0.5f;
        st.hpA1 = -st.hpA0;

        ring.write (st.writeIndex & ringMask, st.ringInput);

        const float s = 0.5f * kit::clampUnit (2.0f * h - h * std::abs (h));

        // Kept inside the ring (the taps read whole and whole + 1 samples back).
        const double delay = std::clamp (st.delayNow * twoTo23, 0.0, (double) (ringFrames - 2));
        const auto whole = static_cast<std::int32_t> (delay);
        st.tapNear = ring.read (st.writeIndex - static_cast<std::uint32_t> (whole));
        st.tapFar = ring.read (st.writeIndex - static_cast<std::uint32_t> (whole) - 1u);
        st.tapFrac = static_cast<float> (delay - whole);

        const float u = kit::clampUnit ((x0 + x1) * st.levelNow + st.feedbackNow * s);
        const float f = st.svfFreqNow;
        const float band = kit::clampUnit (kit::denormalGuard (st.svfBand + f * (u - k * st.svfBand - st.svfLow)));
        const float low = kit::clampUnit (kit::denormalGuard (st.svfLow + f * band));
        st.svfBand = band;
        st.svfLow = low;
        st.ringInput = low;

        const auto increment = static_cast<std::int32_t> (st.lfoIncrementNow * 8388608.0f);
        double q;
        if (increment != 0)
        {
            st.lfo.advance (increment);
            q = st.lfo.triangle();
        }
        else
        {
            const float t = std::min (1.0f, 32.0f * st.sensitivityNow * std::abs (e));
            st.envelope = std::max (voicing.envRelease * st.envelope, t);
            q = -st.envelope;
        }

        // The whole-sample time rounds to nearest: a glide that settles a hair below the target
        // must still give the set time.
        const double wholeTarget = std::nearbyint (st.delayTargetNow * twoTo23) / twoTo23;
        const double target = wholeTarget + q * depth;
        st.delayNow = glideCoeff * st.delayNow + (1.0 - glideCoeff) * target;

        out[0][i] = kit::clampUnit (x0 * dry + st.wetNow * s);
        if (out[1] != nullptr)
            out[1][i] = kit::clampUnit (x1 * dry + st.wetNow * s);

        ++st.writeIndex;
    }
}
} // namespace qor
