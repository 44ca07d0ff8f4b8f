/*
 * Reads three taps from one ring and plays a weighted mix of them. setParameter derives relaxed
 * targets from the control values, and process loads them once per block. Per sample the mix
 * passes a high-pass and a saturator, then goes to the outputs and, joined by the new input,
 * through the tone filter into the next ring write, so repeats are filtered again on each pass.
 * The write comes first and the taps are read last, so a head sounds its distance + 2 samples
 * after the input.
 */
#include "effects/time/delay/QorMultiHeadDelay.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>

namespace qor
{
const std::array<ParamDesc, QorMultiHeadDelay::NumParams> QorMultiHeadDelay::kParams { {
    { ParamKind::TimeMs, "Time", "", 2000.0f, 1.0f, 0.0f, 1999.0f, 204.0f, { 0, 1, 1 } },
    { ParamKind::Plain, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 40.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Tone", "", 101.0f, 1.0f, 0.0f, 100.0f, 58.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Heads", "", 5.0f, 1.0f, 0.0f, 4.0f, 2.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 60.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
} };

// Heads 0: the last head alone; 1: heads 1 + 2; 2: heads 2 + 3; 3: heads 1 + 3; 4: head 2 alone.
const std::array<std::array<float, 3>, 5> QorMultiHeadDelay::kHeadWeights { {
    { 0.0f, 0.0f, 1.0f },
    { 1.0f, 1.0f, 0.0f },
    { 0.0f, 1.0f, 1.0f },
    { 1.0f, 0.0f, 1.0f },
    { 0.0f, 1.0f, 0.0f },
} };

QorMultiHeadDelay::QorMultiHeadDelay (double sampleRate) : QorEffectDsp (sampleRate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    ring = reinterpret_cast<float*> (getModelData() + ringOffset);
    setParameterTable (kParams.data(), NumParams);

    const double sr = getSampleRate() > 0.0f ? getSampleRate() : blockRate;
    // 502.65 is 2 pi * 80, so the pole gives an 80 Hz corner, about 0.9887 at 44100 Hz. The two
    // input gains are equal and opposite, which blocks DC, and their size brings the gain at the
    // highest frequencies to 1.
    const double e = std::exp (-502.6548245743669 / sr);
    hpA0 = static_cast<float> ((e + 1.0) * 0.5);
    hpA1 = static_cast<float> ((e + 1.0) * -0.5);
    hpB1 = static_cast<float> (e);
}

// Heads 1 and 2 drop the fraction of their scaled distance; any other number gives the full set
// time.
int QorMultiHeadDelay::getHeadSamples (int head) const noexcept
{
    const int d = delaySamples.load();
    switch (head)
    {
        case 1: return static_cast<int> (headRatio1 * static_cast<float> (d));
        case 2: return static_cast<int> (headRatio2 * static_cast<float> (d));
        default: return d;
    }
}

float QorMultiHeadDelay::getHeadWeight (int head) const noexcept
{
    return head >= 1 && head <= 3 ? headWeights[(size_t) head - 1].load() : 0.0f;
}

void QorMultiHeadDelay::setParameter (int index, float value)
{
    switch (index)
    {
        case Time:
        {
            // NaN differs from itself and becomes 0 here, as clamp would pass it on. The longest
            // time, 1999 + 1 ms, is 88200 samples.
            const float v = value == value ? std::clamp (value, kParams[Time].min, kParams[Time].max) : 0.0f;
            setParamState (index, v + 1.0f);
            delaySamples.store (kit::roundHalfEven ((double) (blockRate * (v + 1.0f) * 0.001f)));
            break;
        }
        case Feedback:
        {
            const float x = storeNormalised (index, value);
            feedbackTarget.store (x * x);
            break;
        }
        case Tone:
        {
            const double x = storeNormalised (index, value);
            // The filter coefficient rises with the square of x: about 0.07 at 0, 0.30 at 0.5 and
            // 1 at 1.
            svfFreqTarget.store (static_cast<float> (0.070312507 + 0.929687493 * x * x));
            break;
        }
        case Heads:
        {
            setParamState (index, value);
            // The value is stored as given, but the row index is limited to 0 to 4 so it stays
            // inside the table: 2.4 picks row 2, heads 2 + 3, and NaN picks row 0.
            const float v = value == value ? std::clamp (value, 0.0f, 4.0f) : 0.0f;
            const auto& w = kHeadWeights[(size_t) kit::roundHalfEven (v)];
            for (size_t h = 0; h < 3; ++h)
                headWeights[h].store (w[h]);
            break;
        }
        case Mix:
        {
            const float x = storeNormalised (index, value);
            wetTarget.store (x * x);
            dryGain.store (1.0f);
            break;
        }
        case Spare: setParamState (index, value); break;
        case Level:
        {
            const float x = storeNormalised (index, value);
            levelTarget.store (0.5f * x * x);
            break;
        }
        default: break;
    }
}

void QorMultiHeadDelay::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0)
        return;

    const float g = getDecayCoefficient();
    const float level = levelTarget.load(), feedback = feedbackTarget.load(), tone = svfFreqTarget.load();
    const float wet = wetTarget.load(), dry = dryGain.load();
    const float w1 = headWeights[0].load(), w2 = headWeights[1].load(), w3 = headWeights[2].load();
    const auto d3 = static_cast<std::uint32_t> (delaySamples.load());
    const auto d1 = static_cast<std::uint32_t> (getHeadSamples (1));
    const auto d2 = static_cast<std::uint32_t> (getHeadSamples (2));
    const float k = svfDamping;
    auto& st = state;
    // Each head has its own distance, so each needs its own fade when Time changes.
    st.headFades[0].setTarget (d1);
    st.headFades[1].setTarget (d2);
    st.headFades[2].setTarget (d3);

    for (int i = 0; i < numSamples; ++i)
    {
        const float x0 = kit::flushInput (in[0][i]);
        const float x1 = in[1] != nullptr ? kit::flushInput (in[1][i]) : x0;

        st.levelNow = kit::glide (st.levelNow, level, g);
        st.feedbackNow = kit::glide (st.feedbackNow, feedback, g);
        st.svfFreqNow = kit::glide (st.svfFreqNow, tone, g);
        st.wetNow = kit::glide (st.wetNow, wet, g);

        // These taps were read at the end of the previous sample. Two heads add at full weight, so
        // m can reach 2 before the clamp that follows the high-pass.
        const float m = st.headTaps[2] * w3 + st.headTaps[1] * w2 + st.headTaps[0] * w1;
        const float y = kit::clampUnit (kit::denormalGuard (hpB1 * st.hpYPrev + hpA0 * m + hpA1 * st.hpXPrev));
        st.hpXPrev = m;
        st.hpYPrev = y;

        ring[st.writeIndex & ringMask] = st.ringInput;

        // The curve keeps the sign, nearly doubles small signals and flattens towards full scale:
        // 0.5 becomes 0.75 and 1 stays 1. The factors of 0.5 in the feedback and wet paths undo
        // that doubling.
        const float s = kit::clampUnit (2.0f * y - std::abs (y) * y);
        const float u = kit::clampUnit (kit::denormalGuard (0.5f * st.feedbackNow * s + (x0 + x1) * st.levelNow));

        const float f = st.svfFreqNow;
        // The band state is updated first and the low-pass step uses the new value; swapping them
        // would change the filter's response.
        const float band = kit::clampUnit (kit::denormalGuard (st.svfBand + f * (u - k * st.svfBand - st.svfLow)));
        const float low = kit::clampUnit (kit::denormalGuard (st.svfLow + f * band));
        st.svfBand = band;
        st.svfLow = low;
        st.ringInput = low;

        // The guard acts on the wet part alone: applied to the sum it would round the dry signal
        // too, and Mix 0 would no longer pass the inputs through unchanged.
        const float w = kit::denormalGuard (0.5f * st.wetNow * s);
        out[0][i] = kit::clampUnit (x0 * dry + w);
        if (out[1] != nullptr)
            out[1][i] = kit::clampUnit (w + x1 * dry);

        // Reading after this sample's write lets a distance of 0 return the value just stored.
        for (size_t h = 0; h < 3; ++h)
            st.headTaps[h] = st.headFades[h].read ([&] (std::uint32_t at) { return ring[(st.writeIndex - at) & ringMask]; });
        ++st.writeIndex;
    }
}
} // namespace qor
