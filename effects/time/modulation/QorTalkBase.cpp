/*
 * Runs a bank of four state-variable filters whose tuning follows the picking strength of a
 * separate key input. setCommonParameter turns control values into targets, while the derived
 * model supplies the image, the parameter table, the vowel choice and applyPosition. For each
 * sample process derives an envelope from the key, directs it through the Down mask, blends it
 * with the manual position and uses the result to interpolate three filter coefficients. The
 * filters then process the audio inputs, not the key.
 */
#include "effects/time/modulation/QorTalkBase.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor
{
// The image is held by reference, so it must outlive this object. Its damping and vowel sets
// become the first targets; a model may replace the vowels later.
QorTalkBase::QorTalkBase (double sampleRate, const TalkImage& imageIn) : QorEffectDsp (sampleRate), image (imageIn)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    dampingTarget.store (image.damping);
    for (size_t j = 0; j < 3; ++j)
    {
        vowelA[j].store (image.vowelA[j]);
        vowelB[j].store (image.vowelB[j]);
    }
}

float QorTalkBase::directedEnvelope (float envelope, std::int32_t mask) noexcept
{
    // The envelope as a 31-bit fraction; a full envelope (2^31) wraps to -2^31, which the
    // inverting mask then brings to -1, one step from 0.
    const float scaled = envelope * 2147483648.0f;
    const auto fraction = static_cast<std::uint32_t> (static_cast<std::int64_t> (scaled));
    // The unsigned sum wraps instead of overflowing. With invertAll an envelope of 0.25 gives 2^29
    // + 2^31 - 1, which read as signed is about -0.75 * 2^31, so the result is 0.75. An envelope
    // of 0 gives 1.
    const auto u = static_cast<std::int32_t> (fraction + static_cast<std::uint32_t> (mask));
    return std::min (1.0f, std::abs (static_cast<float> (u) * (1.0f / 2147483648.0f)));
}

void QorTalkBase::setCommonParameter (int index, float value)
{
    switch (index)
    {
        case Decay:
        {
            const double n = storeNormalised (index, value);
            // The share of the gap to the peak that the envelope closes per sample. It falls from
            // about 0.00157 at Decay 0 (some 640 samples) to 0.000039 at full Decay (some 25500).
            // The added constant keeps it above 0, so the envelope cannot freeze.
            responseTarget.store (static_cast<float> ((1.0 - n) * (1.0 - n) * 0.0015259992000000002 + 3.91588e-05));
            break;
        }
        // Full Depth gives weight 0, so the envelope alone sets the sweep; Depth 0 gives 1 and
        // leaves the manual position alone.
        case Depth: manualWeightTarget.store (static_cast<float> (1.0 - static_cast<double> (storeNormalised (index, value)))); break;
        case Position:
            // Must come before applyPosition, which works from the stored value.
            storeNormalised (index, value);
            applyPosition();
            break;
        case Down:
            setParamState (index, value);
            invertMask.store (kit::roundHalfEven (static_cast<double> (value)) != 0 ? invertAll : 0);
            break;
        case Sensitivity: sensitivityTarget.store (storeNormalised (index, value)); break;
        case DetectorCut:
        {
            // The limits come from the model's own table, so that table must be set before this
            // case runs.
            const auto& desc = getParamTable()[index];
            const float hz = std::clamp (value, desc.min, desc.max);
            setParamState (index, hz);
            const double b = std::exp (-2.0 * std::numbers::pi * static_cast<double> (hz) / static_cast<double> (getSampleRate()));
            hpB1.store (static_cast<float> (b));
            // a0 and a1 are equal and opposite, so a constant key gives no output, and the factor
            // (1 + b) / 2 brings the gain at the top of the band to 1. For 200 Hz at 44100 Hz, b
            // is about 0.972 and a0 about 0.986.
            hpA0.store (static_cast<float> ((1.0 + b) / 2.0));
            hpA1.store (static_cast<float> (-(1.0 + b) / 2.0));
            break;
        }
        default: break;
    }
}

void QorTalkBase::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples, true))
        return;
    if (numSamples <= 0)
        return;

    const float g = getDecayCoefficient();
    const float targetResponse = responseTarget.load(), targetWeight = manualWeightTarget.load();
    const float targetDamping = dampingTarget.load(), targetPosition = positionTarget.load();
    const float targetSensitivity = sensitivityTarget.load();
    const std::int32_t mask = invertMask.load();
    const float a0 = hpA0.load(), a1 = hpA1.load(), pole = hpB1.load();
    std::array<float, 3> va {}, vb {};
    for (size_t j = 0; j < 3; ++j)
    {
        va[j] = vowelA[j].load();
        vb[j] = vowelB[j].load();
    }
    const auto& im = image;
    // The in array needs a third entry although there are two audio inputs. It may be null; the
    // detector then sees silence.
    const float* key = in[2];

    auto& st = state;
    for (int i = 0; i < numSamples; ++i)
    {
        st.response = kit::glide (st.response, targetResponse, g);
        st.manualWeight = kit::glide (st.manualWeight, targetWeight, g);
        st.damping = kit::glide (st.damping, targetDamping, g);
        st.position = kit::glide (st.position, targetPosition, g);
        st.sensitivity = kit::glide (st.sensitivity, targetSensitivity, g);

        const float x0 = kit::flushInput (in[0][i]);
        const float x1 = kit::flushInput (in[1][i]);
        const float d = key != nullptr ? kit::flushInput (key[i]) : 0.0f;

        // The envelope of the dry key.
        const float y = kit::denormalGuard (a0 * d + a1 * st.dPrev + pole * st.yPrev);
        st.dPrev = d;
        st.yPrev = y;
        // At full sensitivity a detector output of 1/32 already reaches the limit; at half
        // sensitivity it takes 1/16.
        const float level = kit::clampUnit (st.sensitivity * y * 32.0f);
        // The peak decays first and is then lifted to the level if that is as high, so attacks
        // register within the same sample.
        st.peak *= im.peakDecay;
        if (st.peak - std::abs (level) <= 0.0f)
            st.peak = std::abs (level);
        st.envelope = kit::denormalGuard (st.peak * st.response + st.envelope * (1.0f - st.response));

        const float pe = directedEnvelope (st.envelope, mask);
        // The position is squared after its glide, which gives finer control near vowel B: 0.5
        // puts the manual sweep at 0.25.
        const float pos = pe + st.manualWeight * (st.position * st.position - pe);
        st.sweep = pos;
        for (size_t j = 0; j < 3; ++j)
            st.coeffNow[j] = (1.0f - pos) * vb[j] + pos * va[j];

        const float m = 0.5f * x0 + 0.5f * x1;
        const std::array<float, 4> input { im.mixGain[0] * m, im.mixGain[1] * m, im.mixGain[2] * m + im.leftGain * x0,
                                           im.mixGain[3] * m + im.rightGain * x1 };
        const std::array<float, 4> coeff { im.fixedCoeff, st.coeffNow[0], st.coeffNow[1], st.coeffNow[2] };
        const float q = st.damping;
        for (size_t f = 0; f < 4; ++f)
        {
            // The order matters: hp uses the old bp and lp, bp takes the new hp, and lp takes the
            // new bp.
            const float hp = input[f] - q * st.bp[f] - st.lp[f];
            st.bp[f] = kit::denormalGuard (st.bp[f] + coeff[f] * hp);
            st.lp[f] = kit::denormalGuard (st.lp[f] + coeff[f] * st.bp[f]);
        }

        // The band-pass sum is common to both outputs. They differ just by the low-pass of filter
        // 3 on the left and filter 4 on the right, so a lowGain of 0 makes them equal.
        const float b = kit::clampUnit (2.0f * im.bandGain * (((st.bp[0] + st.bp[1]) + st.bp[2]) + st.bp[3]));
        out[0][i] = kit::clampUnit (b + im.lowGain * st.lp[2]);
        out[1][i] = kit::clampUnit (b + im.lowGain * st.lp[3]);
    }
}
} // namespace qor
